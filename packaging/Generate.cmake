# Writes the manual page and the shell completions with the built program, so that they
# come from the same option tables as its --help. Run by the build:
#   cmake -DZELVIC=PATH -DOUT=DIR -P Generate.cmake
# The program gets a settings folder of its own in OUT, never the builder's.
set(env ${CMAKE_COMMAND} -E env XDG_CONFIG_HOME=${OUT}/config HOME=${OUT}/config)
file(MAKE_DIRECTORY ${OUT}/man ${OUT}/completions)
foreach(job "man/zelvic.1;--manual-page" "completions/zelvic;--completion;bash"
            "completions/_zelvic;--completion;zsh" "completions/zelvic.fish;--completion;fish")
  list(POP_FRONT job file)
  execute_process(COMMAND ${env} ${ZELVIC} ${job} OUTPUT_FILE ${OUT}/${file}.new
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "zelvic ${job} failed: ${rc}")
  endif()
  file(RENAME ${OUT}/${file}.new ${OUT}/${file})
endforeach()
