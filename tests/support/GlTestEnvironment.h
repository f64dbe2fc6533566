// The OpenGL test environment: one hidden game window with the game's context per
// test binary, made on first use and kept until the process ends. GL suites derive
// their fixtures from GlTest (or call EnsureGlContext) and register with GL in
// tests/CMakeLists.txt so that they run under Xvfb.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::test {

// True when the context is current; the first call makes it (a hidden 1920x1080
// window through the window layer, with the letterbox and shader-source callbacks
// installed).
bool EnsureGlContext();

// The context and, on it, the graphics device and the matrix stack as start-up makes
// them (1920x1080, no multisampling), brought up once per test binary and never
// destroyed; the facade then reaches the real device.
bool EnsureGraphicsDevice();

class GlTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(EnsureGlContext()) << "no OpenGL context"; }
};

// The pixels of a rectangle of the current read framebuffer as RGBA bytes, top row
// first (GL's origin is the bottom left).
std::vector<uint8_t> ReadFrameRgba(int x, int y, int width, int height);

// Writes RGBA pixels (top row first) as a PNG file; false when it cannot.
bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height);

// Reads a PNG file as RGBA pixels (top row first); false when it cannot.
bool ReadPng(const std::string& path, std::vector<uint8_t>* rgba, int* width, int* height);

// Reads a rectangle of the current read framebuffer back into a PNG file.
bool WriteFramePng(const std::string& path, int x, int y, int width, int height);

}  // namespace velmora::test
