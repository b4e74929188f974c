# Writes the desktop entry, with the full path the program is installed at:
# a desktop session's search path need not hold the games directory. Used
# when configuring and again when installing, where `--prefix` may move it.
# Takes: entry_template, entry_file, entry_games_dir, entry_prefix.
if(IS_ABSOLUTE "${entry_games_dir}")
  set(RINGSWEEP_INSTALLED_PROGRAM "${entry_games_dir}/ringsweep")
else()
  set(RINGSWEEP_INSTALLED_PROGRAM "${entry_prefix}/${entry_games_dir}/ringsweep")
endif()
configure_file("${entry_template}" "${entry_file}" @ONLY)
