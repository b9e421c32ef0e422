#include "engine/render/UiRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/render/UiTextBox.h"

namespace dl::render {

namespace {

// Window pixels become clip coordinates with y flipped: on a 1280×720 screen, (0, 0) maps to (-1,
// 1) and (1280, 720) to (1, -1). aLocal is interpolated to give each fragment its pixel offset
// from the quad's centre, while the half size and shape are the same at all four corners and so
// are passed flat.
const char* kUiVs = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aLocal;
layout(location = 4) in vec2 aHalf;
layout(location = 5) in vec2 aShape;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec2 vLocal;
flat out vec2 vHalf;
flat out vec2 vShape;
void main() {
    vUv = aUv;
    vColor = aColor;
    vLocal = aLocal;
    vHalf = aHalf;
    vShape = aShape;
    gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// With radius and ring both 0 the distance step is skipped, so text and sprites keep their plain
// edges. A ring lies inside the edge: at width 4 the coverage is 1 at d = -2 and 0.5 at d = 0 and
// d = -4. A filled shape fades over about a pixel around d = 0.
const char* kUiFs = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
in vec2 vLocal;
flat in vec2 vHalf;
flat in vec2 vShape;
uniform sampler2D uTex;
out vec4 oColor;
void main() {
    vec4 c = vColor * texture(uTex, vUv);
    float radius = vShape.x, ring = vShape.y;
    if (radius > 0.0 || ring > 0.0) {
        // Signed distance to the rounded rectangle's edge: smooth corners and rings at any size.
        vec2 q = abs(vLocal) - vHalf + radius;
        float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
        float a = ring > 0.0 ? clamp(ring * 0.5 - abs(d + ring * 0.5) + 0.5, 0.0, 1.0) : clamp(0.5 - d, 0.0, 1.0);
        c.a *= a;
    }
    oColor = c;
}
)";

// Clamping first keeps an out-of-range colour from wrapping in the cast, and adding 0.5 rounds to
// nearest: 0.5 becomes 128.
uint8_t byte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

float luminance(Color c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }

Color withAlpha(Color c, float a) { return {c.r, c.g, c.b, c.a * a}; }

constexpr Color kAccent{1.0f, 0.78f, 0.25f, 1};

}  // namespace

// Needs a current GL context. A failed shader build returns false before any buffer is made.
bool UiRenderer::init(TextureCache& textures, TextCache& text) {
    // Only the addresses are kept, so both caches must outlive the renderer's use of them.
    textures_ = &textures;
    text_ = &text;
    program_ = compileProgram(kUiVs, kUiFs, "ui");
    if (!program_) return false;
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &vbo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const GLsizei s = sizeof(Vertex);
    glEnableVertexAttribArray(0);
    // The vertex array records the buffer bound at this call, so vbo_ has to be bound before the
    // attributes are set. The indices match the locations in kUiVs, and the offsets follow Vertex:
    // a change to one needs the others changed too.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, s, reinterpret_cast<void*>(offsetof(Vertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, s, reinterpret_cast<void*>(offsetof(Vertex, u)));
    glEnableVertexAttribArray(2);
    // GL_TRUE normalizes the bytes, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, s, reinterpret_cast<void*>(offsetof(Vertex, r)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, s, reinterpret_cast<void*>(offsetof(Vertex, lx)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, s, reinterpret_cast<void*>(offsetof(Vertex, hw)));
    glEnableVertexAttribArray(5);
    glVertexAttribPointer(5, 2, GL_FLOAT, GL_FALSE, s, reinterpret_cast<void*>(offsetof(Vertex, radius)));
    glBindVertexArray(0);
    return true;
}

// Drawing is recorded for the whole frame and sent in one upload at the end: changing a buffer
// that an earlier draw of the same frame still reads makes a software renderer stop and finish
// everything before it, many times a frame.
void UiRenderer::flush() {
    // Closes the run of vertices added since the last command under the current texture and clip.
    // Callers must therefore flush before they change batchTex_, clipOn_ or clip_, or quads
    // already recorded would take on the new state. An empty run leaves no command.
    auto count = static_cast<GLsizei>(verts_.size() - cmdStart_);
    if (count > 0) cmds_.push_back({batchTex_, clipOn_, clip_, static_cast<GLint>(cmdStart_), count});
    cmdStart_ = verts_.size();
}

void UiRenderer::setClip(const UiRect& c) {
    // A clip covering the whole window is the same as none, so it turns scissoring off and does
    // not split batches. An empty clip is not full: it stays on and lets nothing through.
    bool full = c.x0 <= 0 && c.y0 <= 0 && c.x1 >= winW_ && c.y1 >= winH_;
    if (full == !clipOn_ && (full || (c.x0 == clip_.x0 && c.y0 == clip_.y0 && c.x1 == clip_.x1 && c.y1 == clip_.y1))) return;
    flush();
    clipOn_ = !full;
    clip_ = c;
}

// Must come before the frame's drawing. The size given here serves both the shader's uScreen and
// the flip of the scissor rectangles, so it has to be in the same window pixels as the layout.
void UiRenderer::begin(float width, float height) {
    verts_.clear();
    cmds_.clear();
    cmdStart_ = 0;
    batchTex_ = 0;
    winW_ = width;
    winH_ = height;
    clipOn_ = false;
    clip_ = {0, 0, width, height};
}

void UiRenderer::end() {
    flush();
    // Reset ahead of the early return, so a frame with nothing to draw reports 0.
    drawCalls_ = 0;
    if (cmds_.empty()) return;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Colours are not premultiplied, so they are weighted by source alpha; the alpha channel uses
    // GL_ONE instead, so the target accumulates coverage rather than squaring the source's alpha.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program_);
    glUniform2f(glGetUniformLocation(program_, "uScreen"), winW_, winH_);
    glUniform1i(glGetUniformLocation(program_, "uTex"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts_.size() * sizeof(Vertex)), verts_.data(), GL_STREAM_DRAW);
    // Texture and scissor changes are sent only when they differ from the previous command.
    // Starting at 0 makes the first real texture bind whatever was bound before, since quad swaps
    // texture 0 for the white one.
    GLuint bound = 0;
    bool scissor = false;
    for (const Cmd& c : cmds_) {
        if (c.texture != bound) glBindTexture(GL_TEXTURE_2D, bound = c.texture);
        if (c.clip != scissor) (scissor = c.clip) ? glEnable(GL_SCISSOR_TEST) : glDisable(GL_SCISSOR_TEST);
        if (c.clip) {
            // GL measures scissor boxes from the bottom left. In a 720-pixel window a clip from y
            // 100 to 300 gives y = 420 and height 200. Fractional edges are widened outward to
            // whole pixels, and the size is held at 0 or more because GL rejects a negative one.
            auto x = static_cast<GLint>(std::floor(c.rect.x0)), y = static_cast<GLint>(std::floor(winH_ - c.rect.y1));
            glScissor(x, y, std::max(0, static_cast<GLint>(std::ceil(c.rect.x1)) - x), std::max(0, static_cast<GLint>(std::ceil(winH_ - c.rect.y0)) - y));
        }
        glDrawArrays(GL_TRIANGLES, c.first, c.count);
        ++drawCalls_;
    }
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
}

// Every shape ends up here. Empty or inverted rectangles and nearly invisible colours are dropped,
// which callers rely on to skip a part by passing an empty rectangle. A texture of 0 means a solid
// colour.
void UiRenderer::quad(const UiRect& r, Color c, GLuint tex, float radius, float ring, float u0, float v0, float u1, float v1) {
    if (r.empty() || c.a <= 0.002f) return;
    if (!tex) tex = textures_->white();
    if (tex != batchTex_) {
        // The flush must precede the change of batchTex_, as it files the waiting vertices under
        // the old texture.
        flush();
        batchTex_ = tex;
    }
    float hw = r.w() * 0.5f, hh = r.h() * 0.5f;
    // No corner can exceed half the shorter side: a 100×20 bar asked for radius 14 gets 10 and
    // becomes a pill.
    radius = std::min(radius, std::min(hw, hh));
    uint8_t cr = byte(c.r), cg = byte(c.g), cb = byte(c.b), ca = byte(c.a);
    Vertex q[4] = {{r.x0, r.y0, u0, v0, cr, cg, cb, ca, -hw, -hh, hw, hh, radius, ring},
                   {r.x1, r.y0, u1, v0, cr, cg, cb, ca, hw, -hh, hw, hh, radius, ring},
                   {r.x1, r.y1, u1, v1, cr, cg, cb, ca, hw, hh, hw, hh, radius, ring},
                   {r.x0, r.y1, u0, v1, cr, cg, cb, ca, -hw, hh, hw, hh, radius, ring}};
    for (int k : {0, 1, 2, 0, 2, 3}) verts_.push_back(q[k]);
}

// The font size is in canvas units and unit turns it into pixels. The text is rendered by the
// cache first, because its measured size is needed to place it in the rectangle.
void UiRenderer::drawText(const UiRect& r, const std::string& raw, int fontSize, Color color, int alignment, float unit, bool richText,
                          const Outline* outline, float alpha) {
    if (raw.empty()) return;
    UiTextStyle s = uiTextStyle(r, raw, fontSize, color, alignment, unit, richText);
    const TextCache::Rendered* t = text_->get(s.plain, s.px, s.bold, s.wrap, s.col);
    if (!t) return;
    UiRect box = placeUiText(r, s, t->width, t->height);
    if (outline) {
        Color oc = withAlpha(outline->effectColor, alpha);
        // The outline is the same text texture drawn four times, shifted diagonally, before the
        // text itself covers the middle. Both signs are drawn, so only the size of the distance
        // matters: 2 at unit 1.5 gives 3 pixels, and never less than 1.
        float dx = std::max(1.0f, std::fabs(outline->effectDistance.x) * unit), dy = std::max(1.0f, std::fabs(outline->effectDistance.y) * unit);
        for (auto [sx, sy] : {std::pair{-1, -1}, {1, -1}, {-1, 1}, {1, 1}})
            quad({box.x0 + sx * dx, box.y0 + sy * dy, box.x1 + sx * dx, box.y1 + sy * dy}, oc, t->texture);
    }
    quad(box, withAlpha(s.color, alpha), t->texture);
}

// Paints one node from back to front: picture or track, slider, scrollbar, toggle mark, input
// text, own text, then the focus ring. A node faded out by its alpha groups draws none of these.
void UiRenderer::drawNode(const UiLayout& l, const UiNode& n, const UiInput& in, double time) {
    float a = n.alpha;
    if (a <= 0.001f) return;
    setClip(n.clip);
    const UiRect& r = n.rect;
    const UiCanvas& cv = l.canvas();
    // Something filling at least 90% of the canvas both ways, 1152×648 in a 1280×720 window
    // without strips, counts as a backdrop and keeps square corners. Others get 14 canvas units,
    // at most a quarter of the shorter side: a 40-pixel-high button is limited to 10.
    bool fullScreen = r.w() >= cv.windowW * 0.9f && r.h() >= (cv.windowH - cv.top - cv.bottom) * 0.9f;
    float radius = fullScreen ? 0 : std::min(14.0f * n.unit, std::min(r.w(), r.h()) * 0.25f);
    Color trackColor{0, 0, 0, 0.35f};

    if (n.image) {
        Color c = n.image->color;
        if (n.button) {
            bool usable = UiInput::usable(*n.button, n.button->interactable);
            // The pressed look needs the pointer still over the button, so dragging off it
            // restores the normal colour. An unusable button is dimmed whatever the pointer does.
            bool hovered = in.hovered() == n.object, pressed = in.pressed() == n.object && hovered;
            if (!usable) c = {c.r * 0.72f, c.g * 0.72f, c.b * 0.72f, c.a * 0.6f};
            else if (pressed) c = {c.r * 0.75f, c.g * 0.75f, c.b * 0.75f, c.a};
            else if (hovered) c = Color::lerp(c, {1, 1, 1, c.a}, 0.22f);
        }
        c.a *= a;
        trackColor = c;
        int sw = 0, sh = 0;
        GLuint spr = n.image->sprite.empty() ? 0 : textures_->sprite(n.image->sprite, &sw, &sh);
        UiRect ir = r;
        float u1 = 1;
        if (n.image->filled) {
            // Rectangle and texture are cut by the same fraction, so the picture is revealed
            // rather than squeezed: 200 pixels at 0.25 show the first 50 with u from 0 to 0.25.
            float f = clamp01(n.image->fillAmount);
            ir.x1 = ir.x0 + r.w() * f;
            u1 = f;
        }
        // A sprite brings its own outline, so only a picture without one gets rounded corners.
        quad(ir, c, spr, spr ? 0 : radius, 0, 0, 0, u1, 1);
    } else if (n.slider || n.scrollbar) {
        quad(r, withAlpha(trackColor, a), 0, std::min(r.w(), r.h()) * 0.5f);
    }

    if (n.slider) {
        const Slider& s = *n.slider;
        float t = s.normalizedValue();
        bool vertical = r.h() > r.w();
        float inset = std::min(r.w(), r.h()) * 0.15f;
        // The value's place along the track, where the knob's centre sits (the pointer maps onto
        // the whole track the same way): the fill ends exactly there, so the two move as one. A
        // progress bar has no knob, and its fill keeps the track's inset at the far end too.
        float at = vertical ? r.y1 - r.h() * t : r.x0 + r.w() * t;
        // For a horizontal track 200×20 starting at x = 100 the inset is 3; at value 0.25 the fill
        // runs from 103 to 150. A vertical one grows upward from the bottom.
        UiRect fill = vertical ? UiRect{r.x0 + inset, at, r.x1 - inset, r.y1 - inset}
                               : UiRect{r.x0 + inset, r.y0 + inset, at, r.y1 - inset};
        if (!s.interactable) {
            if (vertical) fill.y0 = std::max(fill.y0, r.y0 + inset);
            else fill.x1 = std::min(fill.x1, r.x1 - inset);
        }
        // A fill shorter than the inset is dropped: on that track, value 0.02 ends at 104, leaving
        // 1 pixel, so nothing is drawn.
        if ((vertical ? fill.h() : fill.w()) < inset) fill = {};
        quad(fill, withAlpha(kAccent, a), 0, std::min(fill.w(), fill.h()) * 0.5f);
        if (s.interactable) {
            // The knob is a circle half as wide again as the track is thick, so it overhangs the
            // track. The second quad adds a dark rim just inside its edge.
            float d = std::min(r.w(), r.h()) * 1.5f;
            float cx = vertical ? (r.x0 + r.x1) * 0.5f : at, cy = vertical ? at : (r.y0 + r.y1) * 0.5f;
            UiRect hr{cx - d * 0.5f, cy - d * 0.5f, cx + d * 0.5f, cy + d * 0.5f};
            bool usable = UiInput::usable(s, s.interactable);
            quad(hr, withAlpha(usable ? Color{1, 1, 1, 1} : Color{0.7f, 0.7f, 0.7f, 1}, a), 0, d * 0.5f);
            quad(hr, withAlpha({0.2f, 0.15f, 0.1f, 0.8f}, a), 0, d * 0.5f, std::max(1.5f, d * 0.08f));
        }
    }
    if (n.scrollbar) {
        const Scrollbar& s = *n.scrollbar;
        bool vertical = r.h() > r.w();
        float len = vertical ? r.h() : r.w();
        // The handle keeps at least 5% of the track, and the value moves it over what is left:
        // with length 400, size 0.25 and value 0.5 it is 100 long and starts 150 along. Vertical
        // bars count from the bottom, so value 1 is the top.
        float handle = std::max(clamp01(s.size), 0.05f) * len;
        float at = clamp01(s.value()) * (len - handle);
        UiRect hr = vertical ? UiRect{r.x0, r.y1 - at - handle, r.x1, r.y1 - at} : UiRect{r.x0 + at, r.y0, r.x0 + at + handle, r.y1};
        float inset = std::min(r.w(), r.h()) * 0.15f;
        hr = {hr.x0 + inset, hr.y0 + inset, hr.x1 - inset, hr.y1 - inset};
        quad(hr, withAlpha({1, 1, 1, 0.85f}, a), 0, std::min(hr.w(), hr.h()) * 0.5f);
    }
    if (n.toggle && n.toggle->isOn()) {
        // The mark turns dark on a light picture and white otherwise, so it stays readable.
        Color mark = n.image && luminance(n.image->color) > 0.6f ? Color{0.12f, 0.12f, 0.12f, 1} : Color{1, 1, 1, 1};
        // Divided by unit because drawText scales by it again: a 60-pixel box at unit 1.5 gives
        // size 30. The lower bound avoids dividing by zero.
        int size = static_cast<int>(std::min(r.w(), r.h()) / std::max(n.unit, 0.01f) * 0.75f);
        drawText(r, "\xE2\x9C\x93", size, mark, 4, n.unit, false, nullptr, a);
    }
    if (n.input) {
        const InputField& f = *n.input;
        // The field lends its text only the size and colour of a Text below it; that Text is not
        // drawn by itself when the layout marks it insideInput.
        const Text* style = n.object->getComponentInChildren<Text>(true);
        int size = style ? style->fontSize : static_cast<int>(r.h() / std::max(n.unit, 0.01f) * 0.45f);
        Color tc = style ? style->color : Color{0.1f, 0.1f, 0.1f, 1};
        std::string shown = f.text();
        bool placeholder = shown.empty();
        if (placeholder) {
            // An empty field shows its own placeholder, or failing that the words of a child named
            // Placeholder, in a fainter colour.
            shown = f.placeholder;
            if (shown.empty())
                if (GameObject* ph = n.object->findChild("Placeholder"))
                    if (auto* pt = ph->getComponent<Text>()) shown = pt->text;
            tc.a *= 0.45f;
        }
        float pad = 12 * n.unit;
        UiRect inner{r.x0 + pad, r.y0, r.x1 - pad, r.y1};
        // Confines the text to the field, since a long one is placed starting left of it.
        setClip(n.clip.intersect(r));
        // The caret stands here when the field is empty or its text could not be rendered.
        float textRight = inner.x0;
        if (!shown.empty()) {
            int px = static_cast<int>(std::lround(static_cast<float>(size) * n.unit));
            if (const TextCache::Rendered* t = text_->get(shown, px, false, 0, 0)) {
                float y = std::round((r.y0 + r.y1 - t->height) * 0.5f);
                // A long name scrolls so its end, where the caret is, stays in view.
                float x = std::min(inner.x0, inner.x1 - static_cast<float>(t->width));
                // A placeholder keeps its beginning in view instead. For typed text, an inner box
                // from 100 to 300 and a width of 260 give x = 40, so the text ends at 300.
                if (placeholder) x = inner.x0;
                quad({std::round(x), y, std::round(x) + t->width, y + t->height}, withAlpha(tc, a), t->texture);
                if (!placeholder) textRight = x + static_cast<float>(t->width);
            }
        }
        // The caret shows for the first 0.55 of each unit of time, in full opacity even over a
        // faded placeholder.
        if (in.focused() == &f && std::fmod(time, 1.0) < 0.55) {
            float h = r.h() * 0.55f;
            float cy = (r.y0 + r.y1) * 0.5f;
            quad({textRight + 2, cy - h * 0.5f, textRight + 2 + std::max(2.0f, 2 * n.unit), cy + h * 0.5f}, withAlpha({tc.r, tc.g, tc.b, 1}, a), 0);
        }
        // Back to the node's clip before the focus ring, which reaches outside the field and would
        // be cut off.
        setClip(n.clip);
    }
    if (n.text && !n.insideInput)
        drawText(r, n.text->text, n.text->fontSize, n.text->color, n.text->alignment, n.unit, n.text->richText, n.outline, a);
    if (in.selected() == n.object) {
        // The keyboard's focus: a bright ring with a dark edge outside it, so it reads on light
        // and dark backgrounds alike.
        float width = std::max(3.0f, 4 * n.unit);
        // At unit 1 the width is 4, grow 7 and edge 2: the bright ring covers 3 to 7 pixels
        // outside the node and the dark one 7 to 9, leaving a 3-pixel gap. The radii grow by the
        // same amounts, so the corners stay parallel.
        float grow = 3 * n.unit + width;
        float edge = std::max(2.0f, 2 * n.unit);
        UiRect outer{r.x0 - grow - edge, r.y0 - grow - edge, r.x1 + grow + edge, r.y1 + grow + edge};
        quad(outer, withAlpha({0.05f, 0.05f, 0.08f, 0.8f}, a), 0, radius + grow + edge, edge);
        UiRect ring{r.x0 - grow, r.y0 - grow, r.x1 + grow, r.y1 + grow};
        quad(ring, withAlpha({1, 1, 1, 1}, a), 0, radius + grow, width);
    }
}

// World labels go first, so the whole UI lies over them; nodes follow in layout order, later ones
// on top. Call it between begin and end.
void UiRenderer::draw(const UiLayout& l, const UiInput& in, const std::vector<WorldLabel>& labels, double time) {
    setClip({0, 0, winW_, winH_});
    float scale = l.canvas().scale;
    for (const WorldLabel& wl : labels) {
        const Text& t = *wl.text;
        RichText rich;
        // Markup is parsed out so that it is not drawn; a colour found in it replaces the
        // component's own.
        if (t.richText) rich = parseRichText(t.text);
        else rich.plain = t.text;
        int px = static_cast<int>(std::lround(static_cast<float>(t.fontSize) * wl.scale * scale));
        const TextCache::Rendered* rt = text_->get(rich.plain, px, true, 0, 1);
        if (!rt) continue;
        float w = static_cast<float>(rt->width), h = static_cast<float>(rt->height);
        // Centred on the label's point, then rounded to whole pixels to keep the letters sharp.
        float x = std::round(wl.x - w * 0.5f), y = std::round(wl.y - h * 0.5f);
        float pad = h * 0.3f;
        // The plate fades with its text, so a label the game fades out goes as a whole.
        quad({x - pad, y, x + w + pad, y + h}, {1, 1, 1, 0.72f * wl.alpha * t.color.a}, 0, h * 0.5f);
        Color c = rich.hasColor ? rich.color : t.color;
        quad({x, y, x + w, y + h}, withAlpha(c, wl.alpha), rt->texture);
    }
    for (const UiNode& n : l.nodes()) drawNode(l, n, in, time);
    setClip({0, 0, winW_, winH_});
}

void UiRenderer::drawOverlay(const std::vector<OverlayItem>& items) {
    setClip({0, 0, winW_, winH_});
    for (const OverlayItem& it : items) {
        if (it.text.empty()) {
            int pw = 0, ph = 0;
            GLuint pic = it.image.empty() || it.rect.empty() ? 0 : textures_->picture(it.image, &pw, &ph);
            if (!pic || pw <= 0 || ph <= 0) {
                quad(it.rect, it.color, 0, it.radius);
                continue;
            }
            // Cropped to cover the box, centred, so a picture never looks squashed.
            float boxAspect = it.rect.w() / it.rect.h(), picAspect = static_cast<float>(pw) / static_cast<float>(ph);
            float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
            if (picAspect > boxAspect) {
                float keep = boxAspect / picAspect;
                u0 = (1 - keep) * 0.5f;
                u1 = u0 + keep;
            } else {
                float keep = picAspect / boxAspect;
                v0 = (1 - keep) * 0.5f;
                v1 = v0 + keep;
            }
            quad(it.rect, {1, 1, 1, it.color.a}, pic, it.radius, 0, u0, v0, u1, v1);
            continue;
        }
        int wrap = static_cast<int>(it.rect.w());
        const TextCache::Rendered* t = nullptr;
        if (it.oneLine) {
            OneLine fit = fitOneLine(it.text, it.pixelSize, it.rect.w(),
                                     [&](std::string_view s, int px) { return text_->measure(s, px, it.bold); });
            t = text_->get(fit.text, fit.px, it.bold, 0, it.align);
        } else {
            t = text_->get(it.text, it.pixelSize, it.bold, wrap > it.pixelSize ? wrap : 0, it.align);
        }
        if (!t) continue;
        float w = static_cast<float>(t->width), h = static_cast<float>(t->height);
        float x = it.align == 0 ? it.rect.x0 : it.align == 1 ? (it.rect.x0 + it.rect.x1 - w) * 0.5f : it.rect.x1 - w;
        float y = std::round((it.rect.y0 + it.rect.y1 - h) * 0.5f);
        x = std::round(x);
        quad({x, y, x + w, y + h}, it.color, t->texture);
    }
}

}  // namespace dl::render
