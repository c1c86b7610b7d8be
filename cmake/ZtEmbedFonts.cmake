# The fonts compiled into zt_fonts: the two font files the text outlines draw, and
# the built-in font set. Called from libs/fonts/CMakeLists.txt.
function(zt_embed_fonts target)
  # The two font files drawn by the text outlines are compiled in from the Debian
  # packages fonts-dancingscript and fonts-inter (licences in assets/licenses/).
  find_file(ZT_SIGNATURE_FONT DancingScript-Regular.otf
    PATHS /usr/share/fonts/opentype/dancingscript /usr/share/fonts/truetype/dancingscript NO_DEFAULT_PATH)
  find_file(ZT_FALLBACK_FONT Inter-Regular.otf
    PATHS /usr/share/fonts/opentype/inter /usr/share/fonts/truetype/inter NO_DEFAULT_PATH)
  if(NOT ZT_SIGNATURE_FONT)
    message(FATAL_ERROR "DancingScript-Regular.otf not found: install the Debian package fonts-dancingscript")
  endif()
  if(NOT ZT_FALLBACK_FONT)
    message(FATAL_ERROR "Inter-Regular.otf not found: install the Debian package fonts-inter")
  endif()
  zt_compile_in(TARGET ${target} NAME compiled_fonts NAMESPACE zantorel::fonts::detail
    ACCESSORS signature_font_bytes=${ZT_SIGNATURE_FONT} fallback_font_bytes=${ZT_FALLBACK_FONT})

  # The built-in font set: the fonts listed in builtin-fonts.txt of the folder
  # TAVRIN_FONTS_DIR (one font a line: FILE, family, style and space-separated
  # ISO 15924 script tags, separated by tabs). Without that folder the build
  # assembles one from Debian font packages (fonts-morisawa-bizud-gothic,
  # fonts-noto-core) when they are installed; with neither the set is empty.
  set(TAVRIN_FONTS_DIR "$ENV{TAVRIN_FONTS_DIR}" CACHE PATH "Folder of the built-in font set (with builtin-fonts.txt)")
  option(ZT_SYSTEM_BUILTIN_FONTS "Assemble the built-in font set from Debian font packages" ON)
  set(zt_builtin_dir "${TAVRIN_FONTS_DIR}")
  if(NOT zt_builtin_dir AND ZT_SYSTEM_BUILTIN_FONTS)
    set(zt_builtin_dir ${CMAKE_CURRENT_BINARY_DIR}/builtin-fonts)
    file(MAKE_DIRECTORY ${zt_builtin_dir})
    set(zt_manifest "")
    foreach(entry
        "/usr/share/fonts/truetype/bizud-gothic/BIZUDPGothic-Regular.ttf|BIZ UDPGothic|Regular|Jpan"
        "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf|Noto Sans Arabic|Regular|Arab"
        "/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf|Noto Sans Hebrew|Regular|Hebr"
        "/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf|Noto Sans Thai|Regular|Thai"
        "/usr/share/fonts/truetype/noto/NotoSansTelugu-Regular.ttf|Noto Sans Telugu|Regular|Telu")
      string(REPLACE "|" ";" fields "${entry}")
      list(GET fields 0 src)
      list(GET fields 1 family)
      list(GET fields 2 style)
      list(GET fields 3 scripts)
      if(EXISTS ${src})
        get_filename_component(base ${src} NAME)
        file(CREATE_LINK ${src} ${zt_builtin_dir}/${base} SYMBOLIC COPY_ON_ERROR)
        string(APPEND zt_manifest "${base}\t${family}\t${style}\t${scripts}\n")
      endif()
    endforeach()
    file(WRITE ${zt_builtin_dir}/builtin-fonts.txt.new "${zt_manifest}")
    file(COPY_FILE ${zt_builtin_dir}/builtin-fonts.txt.new ${zt_builtin_dir}/builtin-fonts.txt ONLY_IF_DIFFERENT)
  endif()

  set(ZT_BUILTIN_ASM "")
  set(ZT_BUILTIN_DECLS "")
  set(ZT_BUILTIN_ENTRIES "")
  set(zt_builtin_files "")
  if(zt_builtin_dir AND EXISTS ${zt_builtin_dir}/builtin-fonts.txt)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${zt_builtin_dir}/builtin-fonts.txt)
    file(STRINGS ${zt_builtin_dir}/builtin-fonts.txt lines)
    set(index 0)
    foreach(line IN LISTS lines)
      if(line MATCHES "^#" OR line STREQUAL "")
        continue()
      endif()
      string(REPLACE "\t" ";" fields "${line}")
      list(LENGTH fields count)
      if(NOT count EQUAL 4 OR line MATCHES "[\"\\\\]")
        message(WARNING "builtin-fonts.txt: skipping malformed line: ${line}")
        continue()
      endif()
      list(GET fields 0 file)
      list(GET fields 1 family)
      list(GET fields 2 style)
      list(GET fields 3 scripts)
      set(path ${zt_builtin_dir}/${file})
      if(NOT EXISTS ${path})
        message(WARNING "builtin-fonts.txt: ${path} does not exist")
        continue()
      endif()
      string(REPLACE " " "\", \"" script_list "${scripts}")
      string(APPEND ZT_BUILTIN_ASM
        "    \".balign 16\\n\"\n    \"zt_builtin_font_${index}_begin:\\n\"\n    \".incbin \\\"${path}\\\"\\n\"\n"
        "    \"zt_builtin_font_${index}_end:\\n\"\n")
      string(APPEND ZT_BUILTIN_ENTRIES
        "    {\"${family}\", \"${style}\", {\"${script_list}\"}, ZT_BUILTIN_BYTES(${index})},\n")
      string(APPEND ZT_BUILTIN_DECLS
        "extern \"C\" const unsigned char zt_builtin_font_${index}_begin[];\n"
        "extern \"C\" const unsigned char zt_builtin_font_${index}_end[];\n")
      list(APPEND zt_builtin_files ${path})
      math(EXPR index "${index} + 1")
    endforeach()
    set(ZT_BUILTIN_COUNT ${index})
  endif()
  if(NOT ZT_BUILTIN_ENTRIES)
    set(ZT_BUILTIN_COUNT 0)
  endif()
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/src/builtin_set.cpp.in ${CMAKE_CURRENT_BINARY_DIR}/builtin_set.cpp @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/builtin_set.cpp)
  if(zt_builtin_files)
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/builtin_set.cpp PROPERTIES OBJECT_DEPENDS "${zt_builtin_files}")
  endif()
endfunction()
