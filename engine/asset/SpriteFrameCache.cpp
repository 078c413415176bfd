/*
 * Reads atlas plists into named sprite frames and keeps them in one map for lookup by name.
 * Loading runs in stages: find and read the plist, parse it into a plain description, settle the
 * texture's name, load the texture, check every frame against its real size, and only then fill
 * the map. A refusal at any stage therefore leaves the map as it was. Parsing itself touches
 * neither the map nor a texture, so it can be used on text alone.
 */
#include "engine/asset/SpriteFrameCache.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <pugixml.hpp>

#include "engine/asset/FileUtils.h"
#include "engine/asset/SpriteFrame.h"
#include "engine/asset/Texture.h"
#include "engine/asset/TextureCache.h"

namespace eng {

namespace {

// The numbers of "{{x,y},{w,h}}", "{w,h}" or "{x,y}", in order. Braces and commas must sit
// where the shape says; anything else makes the text unusable.
bool parseNumbers(const std::string& text, const char* shape, float* out, int count) {
    // In `shape` an 'n' stands for a number and any other character for itself, with whitespace
    // allowed before each. With "{n,n}", the text "{ 12, 7 }" gives 12 and 7, while "{12 7}" fails
    // at the missing comma.
    const char* p = text.c_str();
    int index = 0;
    auto skipSpace = [&] {
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
    };
    for (const char* s = shape; *s; ++s) {
        skipSpace();
        if (*s == 'n') {
            char* end = nullptr;
            double value = std::strtod(p, &end);
            // Pixel values of a real atlas are far inside this; it also rejects inf and nan.
            if (end == p || !std::isfinite(value) || std::fabs(value) > 1e6) return false;
            // Guards `out` against a shape holding more numbers than the caller has room for.
            if (index >= count) return false;
            out[index++] = float(value);
            p = end;
        } else {
            if (*p != *s) return false;
            ++p;
        }
    }
    skipSpace();
    // Trailing text fails, and so does a shape that yielded fewer numbers than asked for. `out`
    // may be partly written by then, so the callers copy from it only on success.
    return *p == '\0' && index == count;
}

bool parseRect(const std::string& text, Rect& r) {
    float n[4];
    if (!parseNumbers(text, "{{n,n},{n,n}}", n, 4)) return false;
    r = Rect(n[0], n[1], n[2], n[3]);
    return true;
}

bool parsePair(const std::string& text, float& a, float& b) {
    float n[2];
    if (!parseNumbers(text, "{n,n}", n, 2)) return false;
    a = n[0];
    b = n[1];
    return true;
}

bool isKey(const pugi::xml_node& n) {
    return n.type() == pugi::node_element && std::string_view(n.name()) == "key";
}

// The element after a <key>, skipping comments and whitespace.
pugi::xml_node valueAfter(pugi::xml_node key) {
    // If a key has no value, this returns the next <key> element, so callers must check the
    // element's name where the type matters.
    pugi::xml_node v = key.next_sibling();
    while (v && v.type() != pugi::node_element) v = v.next_sibling();
    return v;
}

// The value stored under `name` in a <dict>, or an empty node.
pugi::xml_node dictValue(const pugi::xml_node& dict, const char* name) {
    // Values are walked over too, but only <key> elements are compared, so a string value that
    // happens to equal `name` is not taken for a key. The first matching key wins.
    for (pugi::xml_node k = dict.first_child(); k; k = k.next_sibling())
        if (isKey(k) && std::string_view(k.child_value()) == name) return valueAfter(k);
    return {};
}

// First of several accepted key names (older atlas formats spell them differently).
pugi::xml_node dictValueAny(const pugi::xml_node& dict, std::initializer_list<const char*> names) {
    // The order of `names` is the priority. A key with no element after it counts as absent, and
    // the next spelling is tried.
    for (const char* name : names)
        if (pugi::xml_node v = dictValue(dict, name)) return v;
    return {};
}

bool isElement(const pugi::xml_node& n, const char* name) {
    return n && n.type() == pugi::node_element && std::string_view(n.name()) == name;
}

// Stem of the plist's own name with ".png", for atlases whose metadata names no texture.
std::string siblingPng(const std::string& plistName) {
    // The folder is cut off first so that a dot in a folder name is not taken for the extension:
    // "v1.2/pack.plist" gives "pack.png". The caller puts the folder back.
    std::string name = plistName;
    std::size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) name = name.substr(0, dot);
    return name + ".png";
}

// The texture name comes from the file, so it may only name something beside the plist.
bool isPlainRelativeName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name.find('\0') != std::string::npos) return false;
    std::size_t start = 0;
    // The <= lets a trailing slash produce an empty last part, which is refused: "img/" fails,
    // while "img/pack.png" passes because subfolders are allowed.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        std::string_view part(name.data() + start, end - start);
        if (part == ".." || part.empty()) return false;
        start = end + 1;
    }
    return true;
}

bool frameFits(const AtlasFrameEntry& f, float texW, float texH) {
    // A rotated frame covers its height across and its width down. A 30x50 frame at x 60 would end
    // at 90 upright but ends at 110 when rotated, so it does not fit a texture 100 wide.
    float w = f.rotated ? f.rect.size.height : f.rect.size.width;
    float h = f.rotated ? f.rect.size.width : f.rect.size.height;
    return f.rect.origin.x >= 0 && f.rect.origin.y >= 0 && f.rect.origin.x + w <= texW &&
           f.rect.origin.y + h <= texH;
}

}  // namespace

SpriteFrameCache* SpriteFrameCache::getInstance() {
    // Never deleted, so the frames it holds are not released during static destruction at exit.
    static SpriteFrameCache* instance = new SpriteFrameCache();
    return instance;
}

bool SpriteFrameCache::parseAtlas(const std::string& xml, AtlasDescription& out,
                                  std::string& error) {
    // `out` starts fresh but is filled as parsing goes, so after a false result it may hold some
    // frames and must not be used.
    out = AtlasDescription();
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
    if (!parsed) {
        error = std::string("not well-formed XML: ") + parsed.description();
        return false;
    }
    pugi::xml_node plist = doc.child("plist");
    pugi::xml_node root = plist.child("dict");
    if (!root) {
        error = "no <plist><dict> at the top";
        return false;
    }
    pugi::xml_node frames = dictValue(root, "frames");
    if (!isElement(frames, "dict")) {
        error = "no \"frames\" dictionary";
        return false;
    }

    pugi::xml_node meta = dictValue(root, "metadata");
    if (meta && !isElement(meta, "dict")) {
        error = "\"metadata\" is not a dictionary";
        return false;
    }
    if (meta) {
        if (pugi::xml_node fmt = dictValue(meta, "format")) out.format = fmt.text().as_int(0);
        if (pugi::xml_node size = dictValue(meta, "size")) {
            // A size of {0,0} is accepted here and treated as unknown by the bounds check on each
            // frame.
            if (!parsePair(size.child_value(), out.textureSize.width, out.textureSize.height) ||
                out.textureSize.width < 0 || out.textureSize.height < 0) {
                error = "metadata size is not {W,H}";
                return false;
            }
        }
        pugi::xml_node tex = dictValueAny(meta, {"textureFileName", "realTextureFileName"});
        if (tex) out.textureFileName = tex.child_value();
    }

    std::set<std::string> seen;
    for (pugi::xml_node k = frames.first_child(); k; k = k.next_sibling()) {
        if (k.type() != pugi::node_element) continue;
        if (!isKey(k)) {
            error = std::string("unexpected <") + k.name() + "> among the frames";
            return false;
        }
        AtlasFrameEntry f;
        f.name = k.child_value();
        pugi::xml_node d = valueAfter(k);
        // Moves the loop past the value, otherwise the next round would meet this frame's <dict>
        // and refuse it as an unexpected element. With no value, k stays put and the dictionary
        // check below fails.
        k = d ? d : k;
        auto fail = [&](const char* why) {
            error = "frame \"" + f.name + "\": " + why;
            return false;
        };
        if (f.name.empty()) return fail("empty name");
        if (!isElement(d, "dict")) return fail("no dictionary");
        // Catches repeats within one plist only; a name already in the cache from another atlas is
        // replaced later on.
        if (!seen.insert(f.name).second) return fail("listed twice");

        pugi::xml_node rect = dictValueAny(d, {"frame", "textureRect"});
        if (!rect || !parseRect(rect.child_value(), f.rect))
            return fail("frame is not {{x,y},{w,h}}");
        if (f.rect.size.width <= 0 || f.rect.size.height <= 0) return fail("frame has no area");

        if (pugi::xml_node off = dictValueAny(d, {"offset", "spriteOffset"})) {
            if (!parsePair(off.child_value(), f.offset.x, f.offset.y))
                return fail("offset is not {x,y}");
        }
        if (pugi::xml_node rot = dictValueAny(d, {"rotated", "textureRotated"})) {
            // A plist boolean is the element's name, not its text, so the tag is what gets
            // compared. Without the key the frame stays unrotated.
            std::string_view tag = rot.name();
            if (tag == "true")
                f.rotated = true;
            else if (tag == "false")
                f.rotated = false;
            else
                return fail("rotated is not <true/> or <false/>");
        }
        // Without a source size the frame counts as untrimmed in size.
        f.sourceSize = f.rect.size;
        if (pugi::xml_node src = dictValueAny(d, {"sourceSize", "spriteSourceSize"})) {
            if (!parsePair(src.child_value(), f.sourceSize.width, f.sourceSize.height) ||
                f.sourceSize.width <= 0 || f.sourceSize.height <= 0)
                return fail("sourceSize is not a positive {W,H}");
        }
        // Where the trimmed picture sits in the original, measured from the top left. Centring
        // gives half the size difference, then the offset shifts it, with y subtracted because
        // offsets point up. For a 100x80 source, a 60x40 frame and offset (5,10), the corner is
        // (20+5, 20-10) = (25,10). An explicit sourceColorRect below overrides it.
        f.sourceColorRect = Rect(Vec2((f.sourceSize.width - f.rect.size.width) / 2 + f.offset.x,
                                      (f.sourceSize.height - f.rect.size.height) / 2 - f.offset.y),
                                 f.rect.size);
        if (pugi::xml_node scr = dictValue(d, "sourceColorRect")) {
            if (!parseRect(scr.child_value(), f.sourceColorRect))
                return fail("sourceColorRect is not {{x,y},{w,h}}");
        }
        if (out.textureSize.width > 0 && out.textureSize.height > 0 &&
            !frameFits(f, out.textureSize.width, out.textureSize.height))
            return fail("lies outside the texture");
        out.frames.push_back(std::move(f));
    }
    return true;
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plistFile) {
    FileUtils* files = FileUtils::getInstance();
    auto refuse = [&](const std::string& why) {
        std::fprintf(stderr, "atlas \"%s\": %s; no frames loaded\n", plistFile.c_str(),
                     why.c_str());
        return false;
    };
    std::string full = files->fullPathForFilename(plistFile);
    if (full.empty()) return refuse("file not found");
    bool ok = false;
    // Ours lists a few hundred frames in some 40 KB; a frame list past this size is damaged.
    constexpr std::size_t kMaxAtlasBytes = 4u << 20;
    // Reads by the resolved path, so the plist and the folder used for its texture come from the
    // same place on the search path.
    std::vector<std::uint8_t> bytes = files->getDataFromFile(full, &ok, kMaxAtlasBytes);
    if (!ok) return refuse("file unreadable or too large");

    AtlasDescription atlas;
    std::string error;
    if (!parseAtlas(std::string(bytes.begin(), bytes.end()), atlas, error)) return refuse(error);

    std::string textureName =
        atlas.textureFileName.empty() ? siblingPng(plistFile) : atlas.textureFileName;
    if (!isPlainRelativeName(textureName))
        return refuse("texture name \"" + textureName + "\" is not a file beside the atlas");
    std::size_t slash = full.find_last_of('/');
    // Keeps the trailing slash so the texture name can be appended directly: "assets/pack.plist"
    // gives "assets/". A path without a slash gives an empty folder.
    std::string folder = slash == std::string::npos ? std::string() : full.substr(0, slash + 1);
    Texture* texture = TextureCache::getInstance()->addImage(folder + textureName);
    if (!texture) return refuse("texture \"" + textureName + "\" cannot be loaded");

    // The metadata may be missing or stale; the pixels are what must not be overrun.
    for (const AtlasFrameEntry& f : atlas.frames)
        if (!frameFits(f, float(texture->width()), float(texture->height())))
            return refuse("frame \"" + f.name + "\" lies outside the texture");

    // A separate pass from the check above: adding frames while checking would leave half an atlas
    // in the map when a later frame is refused.
    for (const AtlasFrameEntry& f : atlas.frames) {
        SpriteFrame* frame =
            SpriteFrame::create(texture, f.rect, f.rotated, f.offset, f.sourceSize);
        frames_[f.name] = frame;
    }
    return true;
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    // A null frame is ignored, and one already stored under the name stays.
    if (frame) frames_[name] = frame;
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) {
    auto it = frames_.find(name);
    if (it != frames_.end()) return it->second.get();
    // insert reports true only for a name not yet in the set, which keeps a lookup repeated every
    // frame from flooding stderr.
    if (reported_.insert(name).second)
        std::fprintf(stderr, "sprite frame \"%s\" not found\n", name.c_str());
    return nullptr;
}

bool SpriteFrameCache::hasSpriteFrame(const std::string& name) const {
    return frames_.count(name) != 0;
}

void SpriteFrameCache::removeAll() {
    frames_.clear();
    // Forgetting the reported names lets a missing one be reported again after a reload.
    reported_.clear();
}

}  // namespace eng
