# The pixel-core benchmark compares against libvips doing the same work; it needs libvips-dev.
ost_bench_peer(PixelCoreBench vips "" REQUIRED)
