# The example host as a host project builds it: the project installed into a fresh prefix, the
# example configured and built against the installed package alone, a demo made by the installed
# tool, and the example run on it. Its answers must be the tool's (the same engine, the same
# random numbers), the in-tree build of the example must answer the same, and nothing the module
# took may be left behind. For the Windows build the programs run under Wine (WINE_RUN).
#
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=... -DCXX_COMPILER=...
#         -DBUILD_TYPE=... -DEXTRA_FLAGS=... -DIN_TREE_EXAMPLE=... [-DWINE_RUN=... -DTOOLCHAIN_FILE=...]
#         -P exampleHostTest.cmake

function(run)
  cmake_parse_arguments(RUN "" "OUTPUT" "COMMAND" ${ARGN})
  execute_process(COMMAND ${RUN_COMMAND} WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    list(JOIN RUN_COMMAND " " text)
    message(FATAL_ERROR "failed (${status}): ${text}\n${out}\n${err}")
  endif()
  string(REPLACE "\r" "" out "${out}")
  if(RUN_OUTPUT)
    set(${RUN_OUTPUT} "${out}" PARENT_SCOPE)
  endif()
endfunction()

# A program of the build and its arguments as the system that runs it sees them: under Wine a
# path gets the drive Z:, Wine's root.
if(WINE_RUN)
  set(launch ${WINE_RUN})
  set(drive "Z:")
  set(suffix ".exe")
  set(moduleFile bin/TerrainEngine.dll)
  set(toolFile bin/terrain.exe)
else()
  set(launch "")
  set(drive "")
  set(suffix "")
  set(moduleFile lib/TerrainEngine/TerrainEngine.so)
  set(toolFile lib/TerrainEngine/terrain)
endif()

function(expect text pattern what)
  if(NOT text MATCHES "${pattern}")
    message(FATAL_ERROR "${what}: no match for '${pattern}' in\n${text}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

# The installation.
run(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(file include/TerrainEngine/terTerrainEngine.h include/TerrainEngine/appServices.h
             include/TerrainEngine/gfxGraphics.h include/TerrainEngine/gfxMaterialRecord.h
             include/TerrainEngine/terRecords.h include/TerrainEngine/terTheaterRecords.h
             include/TerrainEngine/terContract.h ${moduleFile} ${toolFile} bin/terrain${suffix}
             lib/cmake/TerrainEngine/TerrainEngineConfig.cmake lib/cmake/TerrainEngine/TerrainEngineConfigVersion.cmake
             share/doc/TerrainEngine/HOST.md share/doc/TerrainEngine/FORMATS.md
             share/doc/TerrainEngine/examples/CMakeLists.txt)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "the installation lacks ${file}")
  endif()
endforeach()
# Every header the contract headers include is installed with them.
file(GLOB headers ${prefix}/include/TerrainEngine/*.h)
foreach(header ${headers})
  file(STRINGS ${header} includes REGEX "^#include \"")
  foreach(line ${includes})
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
    if(NOT EXISTS ${prefix}/include/TerrainEngine/${included})
      message(FATAL_ERROR "${header} includes ${included}, which is not installed")
    endif()
  endforeach()
endforeach()

# The example, against the installed package only.
set(configure -S ${SOURCE_DIR}/examples -B ${WORK_DIR}/example -G ${GENERATOR} -DCMAKE_BUILD_TYPE=${BUILD_TYPE})
if(EXTRA_FLAGS)
  # The sanitizers' runtime must come first in the program that loads the sanitized module.
  list(APPEND configure "-DCMAKE_CXX_FLAGS=${EXTRA_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${EXTRA_FLAGS}")
endif()
if(TOOLCHAIN_FILE)
  # A cross build finds packages only under its root path, unless told where the package is.
  list(APPEND configure -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE} -DTerrainEngine_DIR=${prefix}/lib/cmake/TerrainEngine)
else()
  list(APPEND configure -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_PREFIX_PATH=${prefix})
endif()
run(COMMAND ${CMAKE_COMMAND} ${configure})
run(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/example -j 2)

# The demo, made by the installed tool through its command in bin/.
set(demo ${WORK_DIR}/demo)
run(COMMAND ${launch} ${prefix}/bin/terrain${suffix} make-demo ${drive}${demo})

# The example finds the installed module by itself; under Wine it is told where, in Windows form.
set(moduleOption "")
if(WINE_RUN)
  set(moduleOption --module ${drive}${prefix}/${moduleFile})
endif()
run(COMMAND ${launch} ${WORK_DIR}/example/terrain-example-host${suffix} ${moduleOption} ${drive}${demo} OUTPUT installed)
message(STATUS "The example host built against the installed package:\n${installed}")
string(REGEX REPLACE "([.+*?()^$|])" "\\\\\\1" modulePattern "${drive}${prefix}/${moduleFile}")
expect("${installed}" "module +${modulePattern}: services DBG MEM APP DLL FMG RND acquired" "the installed module")
expect("${installed}" "theaters +1 in " "the catalogue")
expect("${installed}" "0 DEMO \"Demo Island\"" "the demo theater")
expect("${installed}" "selected +DEMO, 4 seasons" "the selection")
expect("${installed}" "loaded +10240 x 10240 world units; height field 256 x 256 samples of 40; tile field 64 x 64 tiles of 160; 4 texture sets"
       "the load")
expect("${installed}" "season +06/21 falls in 06/01-08/31, textures from summer" "the season")
expect("${installed}" "exit +ExitDLL 1; [0-9]+ blocks taken by TER, 0 left; nothing left behind" "the exit")

# The same answers from the in-tree build, but for the module's path.
set(inTreeOption "")
if(WINE_RUN)
  set(inTreeOption --module ${drive}${BUILD_DIR}/TerrainEngine.dll)
endif()
run(COMMAND ${launch} ${IN_TREE_EXAMPLE} ${inTreeOption} ${drive}${demo} OUTPUT inTree)
string(REGEX REPLACE "^module [^\n]*\n" "" installedRest "${installed}")
string(REGEX REPLACE "^module [^\n]*\n" "" inTreeRest "${inTree}")
if(NOT installedRest STREQUAL inTreeRest)
  message(FATAL_ERROR "the in-tree example answers otherwise:\n${inTree}")
endif()

# The ground answers are the tool's, digit for digit.
string(REGEX MATCHALL "\nground +[^\n]*" groundLines "${installed}")
set(points "")
set(expected "")
foreach(line ${groundLines})
  string(REGEX REPLACE "^\nground +" "" answer "${line}")
  string(REGEX MATCH "^[^,]+,[^,]+" point "${answer}")
  string(APPEND points "${point}\n")
  string(APPEND expected "${answer}\n")
endforeach()
list(LENGTH groundLines count)
if(count LESS 5)
  message(FATAL_ERROR "too few ground answers:\n${installed}")
endif()
file(WRITE ${WORK_DIR}/points.txt "${points}")
run(COMMAND ${launch} ${prefix}/bin/terrain${suffix} height --batch ${drive}${WORK_DIR}/points.txt --theater Demo
            --catalogue ${drive}${demo}/catalogue --theaters ${drive}${demo}/theaters OUTPUT tool)
if(NOT tool STREQUAL expected)
  message(FATAL_ERROR "the example's ground answers\n${expected}differ from the tool's\n${tool}")
endif()

# The installed tool opens its GDAL plug-in from beside itself.
if(WITH_GDAL)
  run(COMMAND ${launch} ${prefix}/bin/terrain${suffix} export --theater Demo --catalogue ${drive}${demo}/catalogue
              --theaters ${drive}${demo}/theaters --out ${drive}${WORK_DIR}/demo.asc OUTPUT exported)
  expect("${exported}" "Wrote " "the export through the installed plug-in")
endif()

file(REMOVE_RECURSE ${WORK_DIR})
