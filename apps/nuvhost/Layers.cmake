# The layers of nuvhost: each folder of apps/nuvhost and the folders it may use directly; a folder
# may use, through these, everything below it, and never what is above it or beside it. `app` is
# apps/nuvhost itself (the commands and main()). The libraries' links follow the same arrows; the
# include check (cmake/layering/CheckNuvhostIncludes.cmake) holds every #include to them. A new
# folder gets a line here before its first file builds.
set(nuvhost_layers app window dialog terminal record player session core encode render model)
set(nuvhost_uses_app terminal record window)
set(nuvhost_uses_window player dialog encode)
set(nuvhost_uses_dialog session)
set(nuvhost_uses_terminal player encode)
set(nuvhost_uses_record player encode)
set(nuvhost_uses_player session render)
set(nuvhost_uses_session core)
set(nuvhost_uses_core model)
set(nuvhost_uses_encode)
set(nuvhost_uses_render model)
set(nuvhost_uses_model)
