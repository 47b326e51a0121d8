# The server method table is the one description of every server method (name, parameters with
# names, kinds and directions, result). Each library that needs code from it generates that code at
# build time; nothing generated is committed.
find_package(Python3 3.9 REQUIRED COMPONENTS Interpreter)
set(VELUN_METHOD_TABLE ${PROJECT_SOURCE_DIR}/protocol/servermethods.txt)
set(VELUN_METHOD_GENERATOR ${PROJECT_SOURCE_DIR}/protocol/gen_methods.py)

# velun_generate_methods(target PART part FOLDER folder OUTPUTS name...): runs the generator for one
# part (catalogue, proxy or handlers) into build/generated/<target>/<folder>/, compiles the outputs
# into the target and makes that root a public include root of the target: a generated header
# resolves as "<folder>/<name>" only in targets that link the library it belongs to.
function(velun_generate_methods target)
  cmake_parse_arguments(G "" "PART;FOLDER" "OUTPUTS" ${ARGN})
  set(root ${PROJECT_BINARY_DIR}/generated/${target})
  list(TRANSFORM G_OUTPUTS PREPEND ${root}/${G_FOLDER}/ OUTPUT_VARIABLE outputs)
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${Python3_EXECUTABLE} ${VELUN_METHOD_GENERATOR} ${G_PART} ${VELUN_METHOD_TABLE} ${outputs}
    DEPENDS ${VELUN_METHOD_GENERATOR} ${VELUN_METHOD_TABLE}
    COMMENT "Generating the ${G_PART} of ${target} from the server method table"
    VERBATIM)
  set_source_files_properties(${outputs} PROPERTIES SKIP_AUTOGEN ON)
  target_sources(${target} PRIVATE ${outputs})
  target_include_directories(${target} PUBLIC ${root})
endfunction()
