# The hardening Debian builds its packages with (dpkg-buildflags, plus bind-now). The
# sanitizer and fuzz builds turn it off: their runtimes bring their own checks.
option(VEXO_HARDENING "Build with Debian's hardening flags" ON)
if(VEXO_HARDENING)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  include(CheckPIESupported)
  check_pie_supported()
  add_compile_options(-fstack-protector-strong -fstack-clash-protection -fcf-protection -Wformat
                      -Werror=format-security)
  # The fortified functions need the optimiser.
  add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
