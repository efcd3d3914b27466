# The caption frame benchmark compares against cairo (libcairo2-dev) when it is installed.
ost_bench_peer(TextCaptionBench cairo OST_BENCH_HAVE_CAIRO OPTIONAL)
