# Run by CPack in its staging folder before it makes the package: what debhelper does for the
# package built from debian/, so that both hold the same files. The manual pages, and every
# document above 4 KiB but the copyright file, are compressed with gzip -9n (no name, no time:
# the same bytes each time); the copyright file and the changelog join the documents.
set(root ${CPACK_TEMPORARY_DIRECTORY}/usr)
set(doc ${root}/share/doc/zalvor)
file(COPY ${CPACK_ZALVOR_DEBIAN_DIR}/copyright DESTINATION ${doc})
file(COPY_FILE ${CPACK_ZALVOR_DEBIAN_DIR}/changelog ${doc}/changelog)
file(GLOB pages ${root}/share/man/*/*)
file(GLOB docs ${doc}/*)
set(compress ${pages})
foreach(path ${docs})
  file(SIZE ${path} size)
  get_filename_component(name ${path} NAME)
  if((size GREATER 4096 OR name STREQUAL "changelog") AND NOT name STREQUAL "copyright")
    list(APPEND compress ${path})
  endif()
endforeach()
foreach(path ${compress})
  execute_process(COMMAND gzip -9nf ${path} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip ${path}: exit ${rc}")
  endif()
endforeach()
