# The cell text benchmark compares against Pango over FreeType (libpango1.0-dev) when it is installed.
ost_bench_peer(CellTextFitBench pangoft2 OST_BENCH_HAVE_PANGO OPTIONAL)
