# kelvra_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [TIMEOUT <seconds>])
# A QtTest executable run by CTest with no display, no native dialogs and its own settings folder.
function(kelvra_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test kelvra_testsupport ${T_LIBS})
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set(config_home ${CMAKE_BINARY_DIR}/test-config/${T_NAME})
  file(MAKE_DIRECTORY ${config_home})
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QPA_PLATFORMTHEME=;XDG_CONFIG_HOME=${config_home};KELVRA_BIN_DIR=${CMAKE_BINARY_DIR}/bin;KELVRA_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()
