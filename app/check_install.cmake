# Installs the build into PREFIX and checks what the desktop needs.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
    RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${rc})")
endif()

foreach(f bin/junctiometer bin/Help/Junctiometer_Contents.pdf bin/Help/KovraConsole.pdf
        bin/Help/contents.html bin/Help/console.html
        share/applications/junctiometer.desktop
        share/mime/packages/junctiometer.xml share/icons/hicolor/scalable/apps/junctiometer.svg)
    if(NOT EXISTS "${PREFIX}/${f}")
        message(FATAL_ERROR "not installed: ${f}")
    endif()
endforeach()

file(READ "${PREFIX}/share/applications/junctiometer.desktop" desktop)
foreach(line "Exec=junctiometer %f" "Icon=junctiometer" "MimeType=application/x-junctiometer-document;")
    string(FIND "${desktop}" "${line}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "desktop entry lacks: ${line}")
    endif()
endforeach()
file(READ "${PREFIX}/share/mime/packages/junctiometer.xml" mime)
string(FIND "${mime}" "<glob pattern=\"*.ivm\"/>" at)
if(at EQUAL -1)
    message(FATAL_ERROR "the document type does not claim *.ivm")
endif()

# With the desktop tools present, the files must pass them.
find_program(VALIDATE desktop-file-validate)
if(VALIDATE)
    execute_process(COMMAND ${VALIDATE} "${PREFIX}/share/applications/junctiometer.desktop"
        RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "desktop-file-validate rejects the desktop entry")
    endif()
endif()
find_program(UPDATE_MIME update-mime-database)
if(UPDATE_MIME)
    execute_process(COMMAND ${UPDATE_MIME} "${PREFIX}/share/mime" RESULT_VARIABLE rc
        OUTPUT_QUIET ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "update-mime-database rejects the document type: ${err}")
    endif()
    file(GLOB_RECURSE built "${PREFIX}/share/mime/application/x-junctiometer-document.xml")
    if(NOT built)
        message(FATAL_ERROR "update-mime-database made no entry for the document type")
    endif()
endif()
file(REMOVE_RECURSE "${PREFIX}")
