# What `cmake --install` puts under the prefix, and the package that host projects find with
# find_package(TerrainEngine):
#
#   include/TerrainEngine/              the contract headers (interfaces and shared records)
#   lib/TerrainEngine/TerrainEngine.so  the module, with the `terrain` tool beside it (the tool
#   bin/terrain                         loads the module that lies beside it; bin/terrain is a link)
#   lib/TerrainEngine/terrain-gdal.so   the tool's GDAL plug-in, beside it (where GDAL was found)
#   bin/TerrainEngine.dll, terrain.exe  the same on Windows, where programs and DLLs share bin/
#   lib/cmake/TerrainEngine/            the package: TerrainEngine::contract, TerrainEngine::module,
#                                       TerrainEngine_MODULE_PATH
#   share/doc/TerrainEngine/            README, HOST.md, FORMATS.md, BENCHMARKS.md, the example host

include(CMakePackageConfigHelpers)

if(WIN32)
  set(TERRAIN_INSTALL_MODULEDIR ${CMAKE_INSTALL_BINDIR})
  set(TERRAIN_MODULE_FILE_NAME TerrainEngine.dll)
else()
  set(TERRAIN_INSTALL_MODULEDIR ${CMAKE_INSTALL_LIBDIR}/TerrainEngine)
  set(TERRAIN_MODULE_FILE_NAME TerrainEngine.so)
endif()
set(TERRAIN_INSTALL_PACKAGEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/TerrainEngine)

# A MODULE library is a LIBRARY artefact on every platform, the DLL included.
install(TARGETS terrain_contract TerrainEngine EXPORT TerrainEngineTargets
        LIBRARY DESTINATION ${TERRAIN_INSTALL_MODULEDIR})
# The contract headers include only each other and the standard library.
file(GLOB terrain_contract_headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/module/contract/*.h)
install(FILES ${terrain_contract_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/TerrainEngine)

install(TARGETS terrain RUNTIME DESTINATION ${TERRAIN_INSTALL_MODULEDIR})
# The tool opens its GDAL plug-in from its own directory.
if(TARGET terrain-gdal)
  install(TARGETS terrain-gdal LIBRARY DESTINATION ${TERRAIN_INSTALL_MODULEDIR})
endif()
if(NOT WIN32)
  # The tool finds its module beside the program it runs as (the link resolved), so the tool
  # stays beside the module and bin/ gets a relative link to it.
  file(RELATIVE_PATH terrain_tool_link /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${TERRAIN_INSTALL_MODULEDIR}/terrain)
  install(CODE "
    set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/terrain\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(REMOVE \"\${link}\")
    file(CREATE_LINK \"${terrain_tool_link}\" \"\${link}\" SYMBOLIC)
    message(STATUS \"Installing: \${link} -> ${terrain_tool_link}\")")
endif()

install(EXPORT TerrainEngineTargets NAMESPACE TerrainEngine:: DESTINATION ${TERRAIN_INSTALL_PACKAGEDIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/TerrainEngineConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/TerrainEngineConfig.cmake
                              INSTALL_DESTINATION ${TERRAIN_INSTALL_PACKAGEDIR}
                              PATH_VARS CMAKE_INSTALL_INCLUDEDIR TERRAIN_INSTALL_MODULEDIR)
# 0.x releases may change the contract with every minor version.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/TerrainEngineConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/TerrainEngineConfig.cmake ${PROJECT_BINARY_DIR}/TerrainEngineConfigVersion.cmake
        DESTINATION ${TERRAIN_INSTALL_PACKAGEDIR})

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/BENCHMARKS.md ${PROJECT_SOURCE_DIR}/docs/HOST.md
              ${PROJECT_SOURCE_DIR}/docs/FORMATS.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
