// The console graphics command layer's releases on a real context: the GL objects of
// a record are deleted with it.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include "DeviceLayer/ConsoleGraphics.h"
#include "support/GlTestEnvironment.h"

namespace {

using velmora::test::GlTest;

TEST_F(GlTest, ReleasedRecordsDeleteTheirGlObjects) {
    GLuint renderbuffer = 0, framebuffer = 0, buffer = 0, name = 0;
    // glGen only reserves a name; the object starts to exist when that name is first bound.
    // Without the binds below, glIsRenderbuffer and the other queries would answer false from the
    // start, and the checks after the releases would prove nothing.
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glBindTexture(GL_TEXTURE_2D, 0);
    for (GLuint object : {renderbuffer, framebuffer, buffer, name})
        ASSERT_NE(object, 0u);
    ASSERT_TRUE(glIsRenderbuffer(renderbuffer));
    ASSERT_TRUE(glIsTexture(name));

    libWinDestroyRenderTarget(new LibWinRenderTarget{renderbuffer, framebuffer});
    EXPECT_FALSE(glIsRenderbuffer(renderbuffer));
    EXPECT_FALSE(glIsFramebuffer(framebuffer));
    LibWinTexture* texture = new LibWinTexture{buffer, name};
    // The release takes the address of the pointer, so it can null the caller's copy as well as
    // delete the record.
    libWinReleaseTexture(&texture);
    EXPECT_EQ(texture, nullptr);
    EXPECT_FALSE(glIsBuffer(buffer));
    EXPECT_FALSE(glIsTexture(name));
    // Half-made records delete only what they have.
    GLuint kept = 0;
    glGenTextures(1, &kept);
    glBindTexture(GL_TEXTURE_2D, kept);
    glBindTexture(GL_TEXTURE_2D, 0);
    texture = new LibWinTexture{0, kept};
    libWinReleaseTexture(&texture);
    EXPECT_FALSE(glIsTexture(kept));
    // GL holds an error flag until it is read, so this one check also covers the calls before it,
    // including the release of a record whose buffer name is 0.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
