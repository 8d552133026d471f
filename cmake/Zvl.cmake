# Helpers that keep each folder's CMakeLists.txt to a line or two.

# zvl_subsystem(name [DEPS ...] [UI_DEPS ...])
# Every *.cpp of the folder becomes the logic library zvl_<name> (no Qt Widgets),
# except the window files frm_*.cpp and the Qt glue qt_*.cpp, which become zvl_<name>_ui (Qt Widgets allowed).
function(zvl_subsystem name)
  cmake_parse_arguments(Z "" "" "DEPS;UI_DEPS" ${ARGN})
  file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB ui CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/frm_*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/qt_*.cpp)
  set(logic ${all})
  if(ui)
    list(REMOVE_ITEM logic ${ui})
  endif()
  if(NOT logic)
    set(logic ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(zvl_${name} STATIC ${logic})
  target_include_directories(zvl_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(zvl_${name} PUBLIC ${Z_DEPS})
  if(NOT ui)
    set(ui ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(zvl_${name}_ui STATIC ${ui})
  set_target_properties(zvl_${name}_ui PROPERTIES AUTOMOC ON)
  target_link_libraries(zvl_${name}_ui PUBLIC zvl_${name} zvl_platform_qt Qt6::Widgets ${Z_UI_DEPS})
endfunction()

# zvl_gtests(name LIBS ...): every test_*.cpp of the folder in one GoogleTest program test_<name>.
# zvl_qtests(LIBS ...): every qt_*.cpp of the folder is one Qt Test program, run offscreen.
function(zvl_gtests name)
  cmake_parse_arguments(Z "" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(test_${name} ${srcs})
  set_target_properties(test_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_include_directories(test_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(test_${name} PRIVATE ${Z_LIBS} zvl_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(test_${name} PRIVATE
    ZVL_BIN_DIR="${ZVL_BIN_DIR}" ZVL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  # NO_PRETTY_VALUES: a parametrised case is named by its row name, not by the bytes of its
  # parameter ("GetParam() = 32-byte object <...>").
  # The label names the program, so a run can pick whole programs (scripts/sanitize).
  gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS test_${name})
endfunction()

function(zvl_qtests)
  if(ZVL_SANITIZE)
    return()  # the sanitizer build of CI runs the logic tests only
  endif()
  cmake_parse_arguments(Z "" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/qt_*.cpp)
  foreach(src ${srcs})
    get_filename_component(base ${src} NAME_WE)
    get_filename_component(dir ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    set(t ${dir}_${base})
    add_executable(${t} ${src})
    set_target_properties(${t} PROPERTIES AUTOMOC ON RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_include_directories(${t} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${t} PRIVATE ${Z_LIBS} zvl_testsupport Qt6::Test Qt6::Widgets)
    target_compile_definitions(${t} PRIVATE
      ZVL_BIN_DIR="${ZVL_BIN_DIR}" ZVL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    add_test(NAME ${t} COMMAND ${t})
    set_tests_properties(${t} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endforeach()
endfunction()
