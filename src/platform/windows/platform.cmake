# What the Windows layer links against, and the resources every program of
# the build carries: string table, version record and icons.

# The declarations of Vista's calls (CreateIpNetEntry2, token elevation); the
# program still starts where they are missing, as it loads them at run time.
add_compile_definitions(_WIN32_WINNT=0x0600)
# Only libraries the loader always takes from the system folder (known DLLs)
# are linked; the IP helper, ICMP and version calls are loaded at run time
# from the system folder (see SystemLibrary.h and tests/windows/CheckImports.cmake).
target_link_libraries(addrix_platform PUBLIC ws2_32 shell32 user32 ole32 oleaut32 advapi32 uuid)

enable_language(RC)
include(${PROJECT_SOURCE_DIR}/cmake/ResourceScript.cmake)
addrix_resource_script(${CMAKE_CURRENT_BINARY_DIR}/addrix.rc
    TEMPLATE ${PROJECT_SOURCE_DIR}/resources/windows/addrix.rc.in
    STRINGS ${ADDRIX_STRING_TABLE}
    DEPENDS ${PROJECT_SOURCE_DIR}/resources/windows/addrix.ico ${PROJECT_SOURCE_DIR}/resources/windows/about.ico)

add_library(addrix_resources OBJECT ${CMAKE_CURRENT_BINARY_DIR}/addrix.rc)
# The script names the icons without holding them: a changed icon leaves it
# as it was, and its object is built again all the same.
set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/addrix.rc APPEND PROPERTY OBJECT_DEPENDS
    ${PROJECT_SOURCE_DIR}/resources/windows/addrix.ico ${PROJECT_SOURCE_DIR}/resources/windows/about.ico)
# The resource compiler takes none of the compilers' warning options.
set_property(TARGET addrix_resources PROPERTY COMPILE_OPTIONS "")
# Every program that links the core carries the resources.
target_link_libraries(addrix_platform INTERFACE $<TARGET_OBJECTS:addrix_resources>)
add_dependencies(addrix_platform addrix_resources)
