# cmake -DNM=<nm> -DPROGRAM=<program> -P program_exports.cmake
#
# The program exports its shared parts for the window module, and carries a
# C++ runtime of its own. Were that runtime among the exports, the module's
# calls into its runtime would land partly in the program's copy and partly
# in the shared one, each with state of its own (the exception being thrown,
# the allocator's pool, the unwinder's tables). This fails, naming them, when
# any runtime entry point is exported.
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND "${NM}" -D --defined-only "${PROGRAM}"
                OUTPUT_VARIABLE exports RESULT_VARIABLE failed ERROR_VARIABLE errors)
if(failed)
  message(FATAL_ERROR "${NM} could not read ${PROGRAM}: ${errors}")
endif()
string(REPLACE "\n" ";" exports "${exports}")
set(runtime "")
foreach(line IN LISTS exports)
  string(REGEX REPLACE ".* " "" symbol "${line}")
  # operator new and delete, the C++ ABI, the personality routine, the
  # unwinder, the type information classes, the library's throw helpers
  # and its handlers.
  if(symbol MATCHES "^(_Znw|_Zna|_Zdl|_Zda|__cxa_|__gxx_personality|_Unwind_|_ZTVN10__cxxabiv1|_ZTIN10__cxxabiv1|_ZSt[0-9]+__throw_|_ZSt9terminate|_ZSt13set_terminate|_ZSt10unexpected|__gcc_personality)")
    list(APPEND runtime "${symbol}")
  endif()
endforeach()
if(runtime)
  list(JOIN runtime "\n  " runtime)
  message(FATAL_ERROR "${PROGRAM} exports the C++ runtime's own entry points:\n  ${runtime}")
endif()
