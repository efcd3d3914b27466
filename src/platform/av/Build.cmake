# FFmpeg's demuxing and the video stills are built into the sound module with the sound backend
# (platform/sound/Build.cmake): only that module links FFmpeg's libraries.
