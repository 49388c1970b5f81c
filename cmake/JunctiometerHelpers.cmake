# Folders of the plain libraries set JM_NO_QT before calling these, so that no
# Qt step (automatic moc) runs for their targets.
#
# Helpers shared by every folder: one library target per folder, one test
# executable per folder's tests/, registered with CTest.

# jm_library(NAME LINKS <targets...> [PUBLIC_LINKS <targets...>] [SOURCES_DIR dir])
# Builds every *.cpp of the folder (non-recursive) into a static library named
# NAME. A folder without sources yet becomes an INTERFACE library so that the
# layer graph already exists.
function(jm_library name)
    cmake_parse_arguments(ARG "" "SOURCES_DIR" "LINKS;PUBLIC_LINKS" ${ARGN})
    if(NOT ARG_SOURCES_DIR)
        set(ARG_SOURCES_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    endif()
    file(GLOB sources CONFIGURE_DEPENDS ${ARG_SOURCES_DIR}/*.cpp)
    file(GLOB headers CONFIGURE_DEPENDS ${ARG_SOURCES_DIR}/*.h)
    if(sources)
        add_library(${name} STATIC ${sources} ${headers})
        target_include_directories(${name} PUBLIC ${JM_SOURCE_ROOT})
        target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LINKS} PRIVATE ${ARG_LINKS})
        if(JM_NO_QT)
            set_target_properties(${name} PROPERTIES AUTOMOC OFF)
        endif()
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${JM_SOURCE_ROOT})
        target_link_libraries(${name} INTERFACE ${ARG_PUBLIC_LINKS} ${ARG_LINKS})
    endif()
endfunction()

# jm_gtest(NAME LINKS <targets...> [LABELS <labels...>])
# One GoogleTest executable from the folder's tests/*_test.cpp; each test case
# becomes a CTest test, labelled with the given label (lib, logic, cli, qt).
function(jm_gtest name)
    cmake_parse_arguments(ARG "" "LABELS" "LINKS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
    if(NOT sources)
        return()
    endif()
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${ARG_LINKS} jm_testsupport GTest::gtest GTest::gtest_main)
    if(JM_NO_QT)
        set_target_properties(${name} PROPERTIES AUTOMOC OFF)
    endif()
    target_compile_definitions(${name} PRIVATE
        JM_TEST_DATA_DIR="${JM_SOURCE_ROOT}/tests/data"
        JM_SHARED_DATA_DIR="${JM_SOURCE_ROOT}/examples")
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        PROPERTIES LABELS "${ARG_LABELS}" ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# jm_qtest(NAME SOURCE <file> LINKS <targets...>)
# A Qt Test executable, run headless.
function(jm_qtest name)
    cmake_parse_arguments(ARG "" "SOURCE" "LINKS" ${ARGN})
    add_executable(${name} ${ARG_SOURCE})
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PRIVATE ${ARG_LINKS} Qt6::Test)
    target_compile_definitions(${name} PRIVATE JM_TEST_DATA_DIR="${JM_SOURCE_ROOT}/tests/data")
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        LABELS "widgets"
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software")
endfunction()
