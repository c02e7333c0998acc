# Writes the page's service worker (cmake -P): its cache is named after the contents
# of the page's files, so that each build with a change gets a cache of its own.
#   -DDIR=the page's folder -DTEMPLATE=service_worker.js.in -DFILES=a,b,c
string(REPLACE "," ";" FILES "${FILES}")
set(sums "")
set(names "")
foreach(file ${FILES})
  file(SHA256 "${DIR}/${file}" sum)
  string(APPEND sums "${sum} ${file}\n")
  if(names)
    string(APPEND names ", ")
  endif()
  string(APPEND names "'${file}'")
endforeach()
string(SHA256 version "${sums}")
string(SUBSTRING "${version}" 0 16 HV_PAGE_VERSION)
set(HV_PAGE_FILES "${names}")
configure_file("${TEMPLATE}" "${DIR}/service-worker.js" @ONLY)
