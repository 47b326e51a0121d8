# Strict Qt string handling and warnings for every target of the project.
add_library(velun_options INTERFACE)
target_compile_definitions(velun_options INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_NO_CAST_FROM_BYTEARRAY
  QT_NO_URL_CAST_FROM_STRING
  QT_USE_QSTRINGBUILDER
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_NO_FOREACH
  QT_DISABLE_DEPRECATED_UP_TO=0x060400)
target_compile_options(velun_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor -Wno-missing-field-initializers)
option(VELUN_WERROR "Warnings are errors (CI: scripts/test.sh --ci)" OFF)
option(VELUN_SANITIZE "AddressSanitizer and UndefinedBehaviorSanitizer (scripts/test-sanitizers.sh)" OFF)
if(VELUN_WERROR)
  target_compile_options(velun_options INTERFACE -Werror)
endif()
if(VELUN_SANITIZE)
  target_compile_options(velun_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                  -fno-sanitize-recover=undefined)
  target_link_options(velun_options INTERFACE -fsanitize=address,undefined)
endif()

# Every library has an include root of its own that holds only its own headers, under the folder's
# path: "client/connection.h" resolves only in targets that link the library holding it, so a lower
# layer cannot include a higher one (tests/tools/check_layers.py checks the same from the sources).
function(velun_public_headers target folder)
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${folder})
  # The headers of the folder's own subfolders too (the server's wings), under their paths.
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/${folder}
       ${PROJECT_SOURCE_DIR}/${folder}/*.h)
  foreach(header IN LISTS headers)
    get_filename_component(sub ${header} DIRECTORY)
    file(MAKE_DIRECTORY ${root}/${folder}/${sub})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder}/${header} ${root}/${folder}/${header} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# velun_library(name FOLDER folder SOURCES ...): a static library of the sources of one folder.
function(velun_library name)
  cmake_parse_arguments(L "" "FOLDER" "SOURCES" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  target_link_libraries(${name} PUBLIC velun_options)
  velun_public_headers(${name} ${L_FOLDER})
endfunction()
