# The frame benchmark of extended pictures compares against libvips doing comparable work; it needs
# libvips-dev.
ost_bench_peer(ExtBitmapPlayBench vips "" REQUIRED)
