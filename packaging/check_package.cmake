# Makes the Debian package, unpacks it into SCRATCH/root (dpkg-deb -x) and runs
# junctiometer-cli and the Python module from there.
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}/root")
execute_process(COMMAND "${CPACK}" -G DEB -B "${SCRATCH}" --config "${BUILD_DIR}/CPackConfig.cmake"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
file(GLOB debs "${SCRATCH}/*.deb")
if(NOT rc EQUAL 0 OR NOT debs)
    message(FATAL_ERROR "cpack made no package (${rc}):\n${out}")
endif()
list(GET debs 0 deb)
get_filename_component(name "${deb}" NAME)
if(NOT name MATCHES "^junctiometer_${VERSION}_[a-z0-9]+\\.deb$")
    message(FATAL_ERROR "unexpected package name: ${name}")
endif()

execute_process(COMMAND dpkg-deb -f "${deb}" Package Version Depends
    OUTPUT_VARIABLE fields RESULT_VARIABLE rc)
foreach(want "Package: junctiometer" "Version: ${VERSION}" "libqt6core6" "python3-numpy")
    string(FIND "${fields}" "${want}" at)
    if(NOT rc EQUAL 0 OR at EQUAL -1)
        message(FATAL_ERROR "package control lacks ${want}:\n${fields}")
    endif()
endforeach()

set(root "${SCRATCH}/root")
execute_process(COMMAND dpkg-deb -x "${deb}" "${root}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dpkg-deb -x failed (${rc})")
endif()
foreach(f usr/bin/junctiometer usr/bin/junctiometer-cli
        usr/share/applications/junctiometer.desktop usr/share/mime/packages/junctiometer.xml
        usr/share/icons/hicolor/scalable/apps/junctiometer.svg usr/share/metainfo/${METAINFO}
        usr/bin/Help/Junctiometer_Contents.pdf usr/bin/Help/KovraConsole.pdf
        usr/${PYTHON_DIR}/junctiometer/__init__.py usr/${PYTHON_DIR}/junctiometer/cluster.py)
    if(NOT EXISTS "${root}/${f}")
        message(FATAL_ERROR "not in the package: ${f}")
    endif()
endforeach()

set(ENV{LD_LIBRARY_PATH} "${root}/usr/lib:$ENV{LD_LIBRARY_PATH}")
execute_process(COMMAND "${root}/usr/bin/junctiometer-cli" --version
    OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "junctiometer-cli (Junctiometer) ${VERSION}\n")
    message(FATAL_ERROR "junctiometer-cli --version from the package: ${rc} ${out}")
endif()

# The module from the package's Python path (not the build tree's), analysing
# a curve of its own model.
set(ENV{PYTHONPATH} "${root}/usr/${PYTHON_DIR}")
execute_process(COMMAND "${PYTHON}" -c "
import junctiometer as j, numpy
assert j.__file__.startswith('${root}/'), j.__file__
v = numpy.linspace(-0.2, 0.6, 30)
r = j.analyse(v, j.model_current(v, [0.76, 50, 3e-7, 1.48, 0, 0, 0.036], T=306.15), T=306.15)
assert r.converged and abs(r.parameters['rs'] - 0.036) < 1e-6, r
print(j.__version__)"
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "${VERSION}\n")
    message(FATAL_ERROR "import junctiometer from the package: ${rc} ${out} ${err}")
endif()
file(REMOVE_RECURSE "${SCRATCH}")
