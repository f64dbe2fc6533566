/*
 * Builds the engine texture from TID data and copies each of its layers out of OpenGL as tightly
 * packed RGBA, then destroys the texture.
 */
#include "tid/TidReadBack.h"

#include <GL/glew.h>

#include "DeviceLayer/Surface.h"
#include "DeviceLayer/Texture.h"
#include "DeviceLayer/Win32Surface.h"
#include "SystemLayer/highend/zel/TidTexture.h"

namespace tid {

bool ReadBack(const std::vector<uint8_t>& data, std::vector<Picture>* layers) {
    CTexture* texture = nullptr;
    if (!CreateTidTexture("tidreadback", data.data(), data.size(), &texture)) return false;
    // Cleared only once creation has succeeded, so refused data leaves the caller's pictures as
    // they were.
    layers->clear();
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // With a pixel pack buffer bound, glGetTexImage would take the pointer as an offset into that
    // buffer and leave picture.rgba unfilled.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    for (uint32_t i = 0; i < texture->GetLayerCount(); ++i) {
        CSurface* surface = texture->GetLayerSurface(i);
        Picture picture;
        picture.width = texture->GetLayerWidth(i);
        picture.height = texture->GetLayerHeight(i);
        picture.rgba.resize(static_cast<size_t>(picture.width) * picture.height * 4);
        glBindTexture(GL_TEXTURE_2D, static_cast<IWin32Surface*>(surface->GetNative())->GetImageName());
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, picture.rgba.data());
        layers->push_back(std::move(picture));
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    CTexture::Destroy(&texture);
    return true;
}

}  // namespace tid
