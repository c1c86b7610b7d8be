# Read by ctest after the export tests are discovered: the tests that convert the written
# files with LibreOffice (named for LibreOffice or Impress) take the lock every test that
# starts LibreOffice shares (zt_libreoffice_tests in cmake/ZtLibrary.cmake).
foreach(test IN LISTS zt_export_tests_TESTS)
  if(test MATCHES "LibreOffice|Impress")
    set_tests_properties("${test}" PROPERTIES RESOURCE_LOCK libreoffice)
  endif()
endforeach()
