# module_cxx.cmake — the C++ library of the program and of the modules it loads.
#
# The program links the C++ library in (-static-libstdc++): loading libstdc++.so and binding
# its symbols was a fifth of a short run. A module the program loads (a live face) would
# otherwise bring libstdc++.so with it, a second copy of the library in the process, about
# 900 KB more of resident memory for a saver that should cost what a plain Xlib program costs.
# So the program exports, with its own symbols, the parts of the C++ library the modules call,
# and a module is linked without the C++ library (-nodefaultlibs, then the C libraries by
# name): its calls into the C++ library are bound, when it is loaded, to the program's copy.
# One copy, one set of its globals (the locale, the streams, the exception-handling pool).
#
# The program holds only the parts of the C++ library it calls itself. A module that calls a
# part the program does not would fail to load ("undefined symbol"). Two guards:
#   - ZANDREL_MODULE_CXX_SYMBOLS below names the parts the modules call; the program is
#     linked with each of them pulled in (-u) and exported;
#   - after the program is linked, a symbol a module leaves undefined that neither the program
#     nor the module's libraries define stops the build with its name.

# The C++ library's symbols that the modules call, by their mangled names: the program exports
# these and hides the rest of its copy of the library (and pulls each in, where only a module
# calls it). Add a name here when the check below names one.
set(ZANDREL_MODULE_CXX_SYMBOLS
  _ZNSt11logic_errorC2ERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE
  _ZNSt11logic_errorC2ERKS_  # std::logic_error::logic_error(std::logic_error const&)
  _ZNSt12future_errorD1Ev  # std::future_error::~future_error()
  _ZNSt13__future_base12_Result_baseC2Ev  # std::__future_base::_Result_base::_Result_base()
  _ZNSt13__future_base12_Result_baseD2Ev  # std::__future_base::_Result_base::~_Result_base()
  _ZNSt15__exception_ptr13exception_ptr10_M_releaseEv  # std::__exception_ptr::exception_ptr::_M...
  _ZNSt15__exception_ptr13exception_ptr9_M_addrefEv  # std::__exception_ptr::exception_ptr::_M_a...
  _ZNSt15__exception_ptr13exception_ptrC1EPv  # std::__exception_ptr::exception_ptr::exception_p...
  _ZNSt18condition_variable10notify_allEv  # std::condition_variable::notify_all()
  _ZNSt18condition_variable4waitERSt11unique_lockISt5mutexE  # std::condition_variable::wait(...
  _ZNSt18condition_variableC1Ev  # std::condition_variable::condition_variable()
  _ZNSt18condition_variableD1Ev  # std::condition_variable::~condition_variable()
  _ZNSt28__atomic_futex_unsigned_base19_M_futex_notify_allEPj  # std::__atomic_futex_unsigned_ba...
  _ZNSt28__atomic_futex_unsigned_base19_M_futex_wait_untilEPjjbNSt6chrono8durationIlSt5ratioILl1ELl1EEEENS2_IlS3_ILl1ELl1000000000EEEE
  _ZNSt3_V216generic_categoryEv  # std::_V2::generic_category()
  _ZNSt6chrono3_V212steady_clock3nowEv  # std::chrono::_V2::steady_clock::now()
  _ZNSt6thread15_M_start_threadESt10unique_ptrINS_6_StateESt14default_deleteIS1_EEPFvvE
  _ZNSt6thread4joinEv  # std::thread::join()
  _ZNSt6thread6_StateD2Ev  # std::thread::_State::~_State()
  _ZNSt6thread6detachEv  # std::thread::detach()
  _ZNSt9basic_iosIcSt11char_traitsIcEE5clearESt12_Ios_Iostate  # std::basic_ios<char, std::char_...
  _ZSt11__once_call  # std::__once_call
  _ZSt15__once_callable  # std::__once_callable
  _ZSt15future_categoryv  # std::future_category()
  _ZSt16__ostream_insertIcSt11char_traitsIcEERSt13basic_ostreamIT_T0_ES6_PKS3_l
  _ZSt17__throw_bad_allocv  # std::__throw_bad_alloc()
  _ZSt17current_exceptionv  # std::current_exception()
  _ZSt17rethrow_exceptionNSt15__exception_ptr13exception_ptrE  # std::rethrow_exception(std::__e...
  _ZSt19__throw_logic_errorPKc  # std::__throw_logic_error(char const*)
  _ZSt20__throw_future_errori  # std::__throw_future_error(int)
  _ZSt20__throw_length_errorPKc  # std::__throw_length_error(char const*)
  _ZSt20__throw_system_errori  # std::__throw_system_error(int)
  _ZSt25__throw_bad_function_callv  # std::__throw_bad_function_call()
  _ZSt9terminatev  # std::terminate()
  _ZTIN10__cxxabiv115__forced_unwindE  # typeinfo for __cxxabiv1::__forced_unwind
  _ZTINSt13__future_base12_Result_baseE  # typeinfo for std::__future_base::_Result_base
  _ZTINSt6thread6_StateE  # typeinfo for std::thread::_State
  _ZTISt12future_error  # typeinfo for std::future_error
  _ZTISt12system_error  # typeinfo for std::system_error
  _ZTVN10__cxxabiv117__class_type_infoE  # vtable for __cxxabiv1::__class_type_info
  _ZTVN10__cxxabiv120__si_class_type_infoE  # vtable for __cxxabiv1::__si_class_type_info
  _ZTVSt12future_error  # vtable for std::future_error
  _ZdlPvm  # operator delete(void*, unsigned long)
  _Znwm  # operator new(unsigned long)
  __cxa_allocate_exception
  __cxa_begin_catch
  __cxa_end_catch
  __cxa_init_primary_exception
  __cxa_rethrow
  __cxa_throw
  __gxx_personality_v0
  __once_proxy)

# The program: the C++ library linked in. Exported are the program's own symbols (those of
# the zp namespace, the platform's API, which is functions of the global namespace, and the
# names of C linkage, among them the module's exports that defcheck looks for), a
# sanitizer's runtime where one is linked in (the modules' instrumented code calls it) and,
# of the C++ library, only the symbols the modules call, each pulled in whether the program
# calls it or not. Hiding the rest keeps the dynamic symbol table, which every symbol look-up in the
# process reads first, as small as it was.
function(zandrel_program_cxx target)
  set(pull)
  set(exported)
  foreach(symbol ${ZANDREL_MODULE_CXX_SYMBOLS})
    list(APPEND pull "LINKER:-u,${symbol}")
    string(APPEND exported "    ${symbol};\n")
  endforeach()
  set(map ${CMAKE_BINARY_DIR}/${target}-exports.map)
  file(WRITE ${map} "{\n  global:\n"
       "    _ZN2zp*; _ZNK2zp*; _ZTVN2zp*; _ZTIN2zp*; _ZTSN2zp*; _ZZN2zp*; _ZGVZN2zp*;\n"
       "    _Z[0-9]*;\n    [A-Za-z]*;\n"
       "    __asan*; __lsan*; __ubsan*; __sanitizer*; __interceptor_*;\n"
       "${exported}  local: *;\n};\n")
  target_link_options(${target} PRIVATE -static-libstdc++ ${pull}
                      "LINKER:--version-script=${map}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
endfunction()

# A module: linked without the C++ library (the program's copy serves it).
function(zandrel_module_cxx module)
  target_link_options(${module} PRIVATE -nodefaultlibs)
  target_link_libraries(${module} PRIVATE m c gcc_s gcc)
endfunction()

# After `program` is linked: every symbol `module` leaves undefined must be the program's or
# one of the module's libraries' (module_symbols_check.cmake), so that a C++ library part the
# program lacks stops the build here, named, rather than the module's load at run time.
function(zandrel_check_module_cxx program module)
  add_custom_command(TARGET ${program} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}> -DMODULE=$<TARGET_FILE:${module}>
            -P ${CMAKE_SOURCE_DIR}/cmake/module_symbols_check.cmake
    COMMENT "Checking that ${module} finds everything it calls"
    VERBATIM)
endfunction()
