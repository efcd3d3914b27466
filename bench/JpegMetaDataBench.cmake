# The metadata benchmark compares against libexif (libexif-dev) when it is installed.
ost_bench_peer(JpegMetaDataBench libexif OST_BENCH_HAVE_LIBEXIF OPTIONAL)
