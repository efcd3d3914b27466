# The decode-and-scale benchmark compares against libvips (libvips-dev) when it is installed.
ost_bench_peer(BitmapDecodeBench vips OST_BENCH_HAVE_VIPS OPTIONAL)
