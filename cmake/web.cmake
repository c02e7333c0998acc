# The page for the browser, configured with emcmake into its own tree (scripts/web.sh
# does it). Only the libraries the page needs are built: no SDL, no tests. The font
# converter must run on the build machine, so a native build lends it, the icon, and the
# index.html that carries the program's words.
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "HORAVANT_WEB needs Emscripten: configure with 'emcmake cmake' (scripts/web.sh does)")
endif()
set(HV_NATIVE_BUILD "" CACHE PATH "A native build of Horavant with psf2cpp and the icon made")
foreach(file psf2cpp generated/icons/horavant-64.png generated/icons/horavant-512.png generated/page/index.html)
  if(NOT EXISTS "${HV_NATIVE_BUILD}/${file}")
    message(FATAL_ERROR "${HV_NATIVE_BUILD}/${file} is missing: HV_NATIVE_BUILD must name a native build "
                        "with the targets psf2cpp, icon_files and page_files built (scripts/web.sh makes one)")
  endif()
endforeach()
set(HV_CONSOLEFONTS "/usr/share/consolefonts" CACHE PATH "Folder with the PSF console fonts")

# The desktop's hardening flags mean nothing to WebAssembly; exceptions must be on
# everywhere, since restart, end and run-time errors unwind with them.
set_property(DIRECTORY PROPERTY COMPILE_OPTIONS "")
set_property(DIRECTORY PROPERTY LINK_OPTIONS "")
set(CMAKE_POSITION_INDEPENDENT_CODE OFF)
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# Fewer bytes to fetch and compile before the first picture: the whole program
# optimised for size (the clock's own work is far too small for speed to tell).
# Nothing asks an object's type at run time (no dynamic_cast, no typeid), so no
# type records but those the exceptions need (3 500 bytes less).
add_compile_options(-Oz -flto -fno-rtti)
add_link_options(-Oz -flto)
set(HORAVANT_SDL OFF)

add_executable(psf2cpp IMPORTED)
set_target_properties(psf2cpp PROPERTIES IMPORTED_LOCATION "${HV_NATIVE_BUILD}/psf2cpp" CROSSCOMPILING_EMULATOR "")

add_subdirectory(src)
add_subdirectory(src/host/web)

# The page: index.html, horavant.js, horavant.wasm and the icon, at the top of the
# build tree, ready for any static file server.
set(HV_WEB_DIR "${CMAKE_SOURCE_DIR}/src/host/web")
add_executable(horavant-web src/frame/horavant_web_main.cpp)
target_link_libraries(horavant-web PRIVATE horavant_program horavant_web_host)
target_compile_options(horavant-web PRIVATE ${HV_WARNINGS})
# Asyncify lets a wait suspend the program and hand the thread back to the browser.
# The name ends in .js, not .html: Emscripten's HTML minifier fails here.
target_link_options(horavant-web PRIVATE
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sALLOW_MEMORY_GROWTH -sENVIRONMENT=web
  -sASYNCIFY_IMPORTS=hv_page_wait -sEXPORTED_FUNCTIONS=_main,_hv_web_fill -sMALLOC=emmalloc
  "SHELL:--js-library ${HV_WEB_DIR}/web_page.js"
  "SHELL:--pre-js ${HV_WEB_DIR}/web_host.js")
set_target_properties(horavant-web PROPERTIES
  OUTPUT_NAME horavant SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}"
  LINK_DEPENDS "${HV_WEB_DIR}/web_host.js;${HV_WEB_DIR}/web_page.js;${HV_NATIVE_BUILD}/generated/page/index.html;${HV_WEB_DIR}/manifest.webmanifest;${HV_WEB_DIR}/service_worker.js.in")
# The manifest and the service worker make it an app that starts without the network.
set(HV_NATIVE_ICONS "${HV_NATIVE_BUILD}/generated/icons")
set(HV_PAGE_FILES index.html horavant.js horavant.wasm horavant.png horavant-192.png horavant-512.png
                  manifest.webmanifest)
string(REPLACE ";" "," HV_PAGE_FILE_LIST "${HV_PAGE_FILES}")
add_custom_command(TARGET horavant-web POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different "${HV_NATIVE_BUILD}/generated/page/index.html"
          "${CMAKE_BINARY_DIR}/index.html"
  COMMAND ${CMAKE_COMMAND} -E copy_if_different "${HV_WEB_DIR}/manifest.webmanifest"
          "${CMAKE_BINARY_DIR}/manifest.webmanifest"
  COMMAND ${CMAKE_COMMAND} -E copy_if_different "${HV_NATIVE_ICONS}/horavant-64.png" "${CMAKE_BINARY_DIR}/horavant.png"
  COMMAND ${CMAKE_COMMAND} -E copy_if_different "${HV_NATIVE_ICONS}/horavant-192.png"
          "${CMAKE_BINARY_DIR}/horavant-192.png"
  COMMAND ${CMAKE_COMMAND} -E copy_if_different "${HV_NATIVE_ICONS}/horavant-512.png"
          "${CMAKE_BINARY_DIR}/horavant-512.png"
  COMMAND ${CMAKE_COMMAND} -DDIR=${CMAKE_BINARY_DIR} -DTEMPLATE=${HV_WEB_DIR}/service_worker.js.in
          -DFILES=${HV_PAGE_FILE_LIST} -P "${CMAKE_SOURCE_DIR}/cmake/web_page_version.cmake")
