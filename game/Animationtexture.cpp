/*
 * Advances a texture offset by speed times frame time and writes it to the renderer's material
 * late in each frame.
 */
#include "game/Animationtexture.h"

#include "platform/Rendering.h"
#include "platform/Time.h"

void Animationtexture::lateUpdate() {
    uvOffset = uvOffset + Animationspeed * dl::Time::deltaTime();
    auto* r = gameObject().getComponent<dl::Renderer>();
    // The offset keeps advancing while the renderer is disabled; only the write is skipped.
    if (r && r->enabled()) {
        if (dl::Material* m = r->material()) m->setTextureOffset("_MainTex", uvOffset);
    }
}

DL_DESCRIBE(Animationtexture, dl::Component) {
    d.field("Animationspeed", &Animationtexture::Animationspeed).field("uvOffset", &Animationtexture::uvOffset);
}
