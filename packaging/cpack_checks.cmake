# Read by cpack as it makes the package. Without dpkg-shlibdeps (dpkg-dev)
# and file, CPack would make a package that declares none of the libraries
# its programs need, so it makes none.
if(CPACK_GENERATOR STREQUAL "DEB")
  foreach(tool_and_package dpkg-shlibdeps:dpkg-dev file:file)
    string(REPLACE ":" ";" pair ${tool_and_package})
    list(GET pair 0 tool)
    list(GET pair 1 package)
    find_program(PIXSHRINK_FOUND_${package} ${tool})
    if(NOT PIXSHRINK_FOUND_${package})
      message(FATAL_ERROR "No package made: ${tool} is missing, which finds the libraries "
                          "that the package depends on. Install ${package} "
                          "(scripts/package does), then make the package again.")
    endif()
  endforeach()
endif()
