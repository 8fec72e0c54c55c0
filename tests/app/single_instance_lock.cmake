# Read by ctest in the folders of the test programs that take the program's single-instance
# name (the real vux of test_app, the application tests of test_ui). The name belongs to the
# user, so while one holds it another would hand over to it and end: those tests never run
# side by side.
foreach(test IN LISTS test_app_TESTS)
  set_tests_properties("${test}" PROPERTIES RESOURCE_LOCK vux_instance)
endforeach()
foreach(test IN LISTS test_ui_TESTS)
  if(test MATCHES "^Application")
    set_tests_properties("${test}" PROPERTIES RESOURCE_LOCK vux_instance)
  endif()
endforeach()
