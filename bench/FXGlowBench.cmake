# The glow lives in the effects library, above the bitmap layers the other benchmarks link.
target_link_libraries(FXGlowBench PRIVATE ost_effects)
