# The layers of src/, lowest first. A file may include headers of its own
# layer and of the layers before it in this list, never of one after it.
# src/init.* and src/main.cc stand above them all, the programs in tools/
# above those.
set(TW_LAYERS util board eval game search shell)
