# Configures and builds the clang fuzz project, then fuzzes the control link
# for SECONDS over a copy of the committed seeds (libFuzzer adds what it
# finds to the first corpus folder, and the committed one stays as it is).
foreach(step
        "-S;${SOURCE_DIR};-B;${BINARY_DIR};-G;Ninja;-DCMAKE_BUILD_TYPE=RelWithDebInfo;-DCMAKE_CXX_COMPILER=${COMPILER}"
        "--build;${BINARY_DIR};-j8")
    execute_process(COMMAND ${CMAKE_COMMAND} ${step} RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "cmake ${step} failed")
    endif()
endforeach()

set(corpus ${BINARY_DIR}/corpus)
file(REMOVE_RECURSE ${corpus})
file(COPY ${SOURCE_DIR}/corpus/ DESTINATION ${corpus})
execute_process(
    COMMAND ${BINARY_DIR}/fuzz_control -max_total_time=${SECONDS} -timeout=10 -rss_limit_mb=2048 -max_len=16384
            -print_final_stats=1 ${corpus}
    RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "fuzz_control found a failure (exit ${failed})")
endif()
