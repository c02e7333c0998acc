# Run by CPack in its staging folder before the package is made: man pages and the
# changelog gzipped at the highest level, without name or time stamp.
file(GLOB_RECURSE hv_docs
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/man*/*.[0-9]"
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/*/changelog")
if(NOT hv_docs)
  message(FATAL_ERROR "compress-docs: no man pages under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(doc IN LISTS hv_docs)
  execute_process(COMMAND "${CPACK_HV_GZIP}" -9nf "${doc}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "compress-docs: gzip failed on ${doc}")
  endif()
endforeach()
