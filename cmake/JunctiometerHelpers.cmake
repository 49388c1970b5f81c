# Folders of the plain libraries set JM_NO_QT before calling these, so that no
# Qt step (automatic moc) runs for their targets.
#
# Helpers shared by every folder: one library target per folder, one test
# executable per folder's tests/, registered with CTest.

# jm_include_root(NAME DIR HEADERS)
# Every library includes by folder ("core/document.h"), but not from the source
# root: each gets an include root of its own in the build tree that holds only
# its own headers (links to them), and sees the layers below it through the
# roots of the targets it links. An include of a higher layer then does not
# compile, even written out as a path. Sets JM_INCLUDE_ROOT in the caller.
function(jm_include_root name dir headers)
    set(root ${CMAKE_BINARY_DIR}/include_roots/${name})
    file(RELATIVE_PATH folder ${JM_SOURCE_ROOT} ${dir})
    file(REMOVE_RECURSE ${root})
    file(MAKE_DIRECTORY ${root}/${folder})
    foreach(header ${headers})
        get_filename_component(file ${header} NAME)
        file(CREATE_LINK ${header} ${root}/${folder}/${file} SYMBOLIC)
    endforeach()
    set(JM_INCLUDE_ROOT ${root} PARENT_SCOPE)
endfunction()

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
        jm_include_root(${name} ${ARG_SOURCES_DIR} "${headers}")
        target_include_directories(${name} PUBLIC ${JM_INCLUDE_ROOT})
        target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LINKS} PRIVATE ${ARG_LINKS})
        if(JM_NO_QT)
            set_target_properties(${name} PROPERTIES AUTOMOC OFF)
        endif()
    else()
        add_library(${name} INTERFACE)
        jm_include_root(${name} ${ARG_SOURCES_DIR} "${headers}")
        target_include_directories(${name} INTERFACE ${JM_INCLUDE_ROOT})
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
    # Tests may include the helpers of any folder's tests.
    target_include_directories(${name} PRIVATE ${JM_SOURCE_ROOT})
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PRIVATE ${ARG_LINKS} Qt6::Test)
    target_compile_definitions(${name} PRIVATE JM_TEST_DATA_DIR="${JM_SOURCE_ROOT}/tests/data")
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        LABELS "widgets"
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software")
endfunction()
