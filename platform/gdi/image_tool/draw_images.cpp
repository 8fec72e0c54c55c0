// Draws the program's own pictures as PNG files: the status icons (icon_230 ... icon_276),
// the tree's folder bitmaps and their mask (bitmap_280 ... bitmap_296) and the smiley
// pictures (bitmap_13108 ... bitmap_13136). Each service has its own shape and colour, each
// status its own mark, so that all of them stay apart at 16 x 16.
//
//   draw_images <output folder>
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

namespace {

// Draws each picture on a small cairo surface of its own and writes it out through save, which
// ends the program at the first file that cannot be written. main stores the output folder first,
// because save reads it from a global, and then walks the picture numbers. The drawing helpers
// share one cairo context per picture and leave their colour, line width or path behind for the
// next step, so the order of calls matters. Icons start transparent, while bitmaps are painted on
// an opaque white ground.
struct Colour {
    double r, g, b;
};

constexpr Colour kIcq{0.20, 0.62, 0.18};
constexpr Colour kAol{0.95, 0.74, 0.05};
constexpr Colour kMsn{0.16, 0.42, 0.86};
constexpr Colour kYahoo{0.45, 0.16, 0.62};
constexpr Colour kJabber{0.93, 0.45, 0.10};
constexpr Colour kGoogle{0.10, 0.66, 0.76};
constexpr Colour kGrey{0.62, 0.62, 0.62};

enum class Service { Icq, Aol, Msn, Yahoo, Jabber, Google, None };
enum class Mark { Offline, Online, Busy, FreeForChat, NotAvailable, Away, Invisible, Blocked, Unused };

std::string folder;

// The caller still owns the surface. The folder is not created here, so a missing one ends the
// program with exit code 1.
void save(cairo_surface_t* s, const std::string& name) {
    std::string path = folder + "/" + name + ".png";
    if (cairo_surface_write_to_png(s, path.c_str()) != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "draw_images: cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

void set(cairo_t* cr, Colour c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

Colour serviceColour(Service s) {
    switch (s) {
        case Service::Icq: return kIcq;
        case Service::Aol: return kAol;
        case Service::Msn: return kMsn;
        case Service::Yahoo: return kYahoo;
        case Service::Jabber: return kJabber;
        case Service::Google: return kGoogle;
        // Service::None lands here, which gives the unused icons and the folders without a service
        // their grey.
        default: return kGrey;
    }
}

// The service's shape, filling roughly the 14 x 14 square at (1, 1).
void serviceShape(cairo_t* cr, Service s) {
    // Only builds a path and paints nothing; statusIcon fills it and then strokes the same path.
    switch (s) {
        case Service::Icq:  // a five-petal flower
            for (int i = 0; i < 5; ++i) {
                // Petals are 72 degrees apart. The first angle, -90 degrees, points up because y
                // grows downwards: petal 0 is centred at (8, 4), petal 1 at about (11.8, 6.8).
                double a = -M_PI / 2 + i * 2 * M_PI / 5;
                // Without a new sub-path cairo_arc would draw a line from the end of the last
                // petal to the start of this one.
                cairo_new_sub_path(cr);
                cairo_arc(cr, 8 + 4 * std::cos(a), 8 + 4 * std::sin(a), 3.3, 0, 2 * M_PI);
            }
            break;
        case Service::Aol:  // a triangle
            cairo_move_to(cr, 8, 1);
            cairo_line_to(cr, 15, 14);
            cairo_line_to(cr, 1, 14);
            cairo_close_path(cr);
            break;
        case Service::Msn:  // a person: head and shoulders
            cairo_new_sub_path(cr);
            cairo_arc(cr, 8, 5, 3.5, 0, 2 * M_PI);
            cairo_new_sub_path(cr);
            cairo_move_to(cr, 2, 15);
            // The curve peaks at y = 9.75, a quarter of 15 plus three quarters of 8, which leaves
            // a gap below the head that ends at 8.5.
            cairo_curve_to(cr, 2, 8, 14, 8, 14, 15);
            cairo_close_path(cr);
            break;
        case Service::Yahoo:  // a square with rounded corners
            cairo_new_sub_path(cr);
            // The straight sides are not drawn explicitly: cairo_arc joins each corner to the one
            // before it, so the four arcs must stay in clockwise order. Radius 3 around 4 and 12
            // makes the square run from 1 to 15.
            cairo_arc(cr, 4, 4, 3, M_PI, 1.5 * M_PI);
            cairo_arc(cr, 12, 4, 3, 1.5 * M_PI, 2 * M_PI);
            cairo_arc(cr, 12, 12, 3, 0, 0.5 * M_PI);
            cairo_arc(cr, 4, 12, 3, 0.5 * M_PI, M_PI);
            cairo_close_path(cr);
            break;
        case Service::Jabber:  // a diamond
            cairo_move_to(cr, 8, 1);
            cairo_line_to(cr, 15, 8);
            cairo_line_to(cr, 8, 15);
            cairo_line_to(cr, 1, 8);
            cairo_close_path(cr);
            break;
        case Service::Google:  // a speech bubble
            cairo_new_sub_path(cr);
            cairo_arc(cr, 8, 7, 6, 0, 2 * M_PI);
            cairo_move_to(cr, 4, 11);
            cairo_line_to(cr, 2, 15);
            cairo_line_to(cr, 8, 12);
            cairo_close_path(cr);
            break;
        default:
            cairo_arc(cr, 8, 8, 6, 0, 2 * M_PI);
            break;
    }
}

// Leaves white and a line width of 1.2 set, and an empty path, so the caller can stroke its mark
// straight away.
void badge(cairo_t* cr, Colour c) {
    cairo_new_path(cr);
    cairo_arc(cr, 11.5, 11.5, 4.2, 0, 2 * M_PI);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill_preserve(cr);
    // Drops the white disc that the preserving fill kept; otherwise the coloured fill would cover
    // it too. What stays visible is a white rim of 4.2 - 3.4 = 0.8 that parts the badge from the
    // shape.
    cairo_new_path(cr);
    cairo_arc(cr, 11.5, 11.5, 3.4, 0, 2 * M_PI);
    set(cr, c);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 1.2);
}

// One straight stroke segment, added to the current path.
void segment(cairo_t* cr, double x1, double y1, double x2, double y2) {
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
}

void statusIcon(int id, Service service, Mark mark) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16, 16);
    cairo_t* cr = cairo_create(s);
    Colour c = serviceColour(service);
    // These two lose the service colour, so only the shape still tells the service.
    bool grey = mark == Mark::Offline || mark == Mark::Unused;
    serviceShape(cr, service);
    // The invisible state is a white shape with a dashed outline in the service colour. The
    // preserving fill keeps the path so that the stroke can follow the same edge.
    if (mark == Mark::Invisible) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_fill_preserve(cr);
        set(cr, c);
        cairo_set_line_width(cr, 1.5);
        const double dash[] = {2.0, 1.5};
        cairo_set_dash(cr, dash, 2, 0);
        cairo_stroke(cr);
        // Back to solid lines, so that the dashes do not carry over to later strokes.
        cairo_set_dash(cr, nullptr, 0, 0);
    } else {
        set(cr, grey ? kGrey : c);
        cairo_fill_preserve(cr);
        // Translucent black darkens whatever lies under the outline, so one setting suits all the
        // service colours.
        cairo_set_source_rgba(cr, 0, 0, 0, 0.55);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
    // Marks go on last, over the finished shape. Offline, Online, Invisible and Unused add nothing
    // here; their fill and outline already tell them apart.
    switch (mark) {
        case Mark::Busy:  // red badge with a bar
            badge(cr, Colour{0.85, 0.10, 0.10});
            segment(cr, 9.5, 11.5, 13.5, 11.5);
            cairo_stroke(cr);
            break;
        case Mark::FreeForChat:  // green badge with a plus
            badge(cr, Colour{0.10, 0.70, 0.20});
            segment(cr, 9.5, 11.5, 13.5, 11.5);
            segment(cr, 11.5, 9.5, 11.5, 13.5);
            cairo_stroke(cr);
            break;
        case Mark::NotAvailable:  // dark badge with a cross
            badge(cr, Colour{0.35, 0.20, 0.20});
            segment(cr, 10, 10, 13, 13);
            segment(cr, 13, 10, 10, 13);
            cairo_stroke(cr);
            break;
        case Mark::Away:  // amber badge with clock hands
            badge(cr, Colour{0.95, 0.60, 0.0});
            // One connected line, unlike two segment calls, so both hands meet in a proper join at
            // the badge's centre.
            cairo_move_to(cr, 11.5, 9.3);
            cairo_line_to(cr, 11.5, 11.5);
            cairo_line_to(cr, 13.3, 11.5);
            cairo_stroke(cr);
            break;
        case Mark::Blocked:  // red slash across
            cairo_set_source_rgb(cr, 0.85, 0.1, 0.1);
            cairo_set_line_width(cr, 2);
            segment(cr, 2, 14, 14, 2);
            cairo_stroke(cr);
            break;
        default:
            break;
    }
    // The surface has its own reference, so it outlives the context and can still be saved.
    cairo_destroy(cr);
    save(s, "icon_" + std::to_string(id));
    cairo_surface_destroy(s);
}

void unreadIcon(int id) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16, 16);
    cairo_t* cr = cairo_create(s);
    // The half-pixel offset lets a line of width 1 fill whole pixels: centred on x = 1.5, it
    // covers 1 to 2. The flap below reuses the same colour and width.
    cairo_rectangle(cr, 1.5, 3.5, 13, 9);
    cairo_set_source_rgb(cr, 1, 0.97, 0.75);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.75, 0.1, 0.1);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_move_to(cr, 1.5, 3.5);
    cairo_line_to(cr, 8, 9);
    cairo_line_to(cr, 14.5, 3.5);
    cairo_stroke(cr);
    cairo_destroy(cr);
    save(s, "icon_" + std::to_string(id));
    cairo_surface_destroy(s);
}

// Shared by folderBitmap and folderMask, so the picture and its mask have the same outline. The
// path is left for the caller to fill.
void folderPath(cairo_t* cr) {
    cairo_move_to(cr, 1, 3);
    cairo_line_to(cr, 6, 3);
    cairo_line_to(cr, 7, 5);
    cairo_line_to(cr, 15, 5);
    cairo_line_to(cr, 15, 14);
    cairo_line_to(cr, 1, 14);
    cairo_close_path(cr);
}

void folderBitmap(int id, Service service, bool open) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 16, 16);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    // Hard edges keep blended pixels out of the picture, so its border matches the two-colour
    // mask. The same setting is needed in folderMask.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    folderPath(cr);
    cairo_set_source_rgb(cr, 0.85, 0.68, 0.30);
    cairo_fill(cr);
    if (open) {  // the front flap tilted down, lighter
        cairo_move_to(cr, 3, 8);
        cairo_line_to(cr, 16, 8);
        cairo_line_to(cr, 14, 14);
        cairo_line_to(cr, 1, 14);
        cairo_close_path(cr);
        cairo_set_source_rgb(cr, 0.98, 0.86, 0.52);
        cairo_fill(cr);
    }
    // The service's colour as a band on the folder.
    cairo_rectangle(cr, 4, open ? 10 : 8, 8, 3);
    set(cr, serviceColour(service));
    // The band covers y 8 to 11 on a closed folder and 10 to 13 on an open one, where it lies
    // within the flap.
    cairo_fill(cr);
    cairo_destroy(cr);
    save(s, "bitmap_" + std::to_string(id));
    cairo_surface_destroy(s);
}

void folderMask(int id) {
    // Black where the folder is drawn, white where the background shows through.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 16, 16);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    folderPath(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_fill(cr);
    // Adds the area of the open flap, which reaches x = 16 while folderPath ends at 15. With it
    // one mask covers both the closed and the open folder.
    cairo_rectangle(cr, 1, 8, 15, 6);
    cairo_fill(cr);
    cairo_destroy(cr);
    save(s, "bitmap_" + std::to_string(id));
    cairo_surface_destroy(s);
}

// Expects an empty path, or cairo_arc would join the circle to what is there. Leaves a line width
// of 1, which the winking eye in eyes relies on.
void face(cairo_t* cr, Colour c) {
    cairo_arc(cr, 8, 8, 7, 0, 2 * M_PI);
    set(cr, c);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.45, 0.30, 0.0);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

void eyes(cairo_t* cr, bool wink = false) {
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    // Only the left eye closes; the right one is drawn below in both cases. Each eye is painted on
    // its own, which empties the path before the next arc.
    if (wink) {
        segment(cr, 4.5, 6, 6.5, 6);
        cairo_stroke(cr);
    } else {
        cairo_arc(cr, 5.5, 6, 1.1, 0, 2 * M_PI);
        cairo_fill(cr);
    }
    cairo_arc(cr, 10.5, 6, 1.1, 0, 2 * M_PI);
    cairo_fill(cr);
}

// A positive curve smiles and a negative one frowns, as y grows downwards. The middle of the line
// moves by three quarters of the value: 3 puts it at y = 12.25, -3 at 7.75, and 0 gives a straight
// line at 10.
void mouth(cairo_t* cr, double curve) {
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    cairo_set_line_width(cr, 1.2);
    cairo_move_to(cr, 4.5, 10);
    cairo_curve_to(cr, 6, 10 + curve, 10, 10 + curve, 11.5, 10);
    cairo_stroke(cr);
}

// Each drawing gets a fresh context on a white ground, so a transform or colour it leaves set
// cannot reach the next picture. The callback must not destroy the context.
void smiley(int id, const std::function<void(cairo_t*)>& draw) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 16, 16);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    draw(cr);
    cairo_destroy(cr);
    save(s, "bitmap_" + std::to_string(id));
    cairo_surface_destroy(s);
}

constexpr Colour kYellow{1.0, 0.85, 0.15};

void smileys() {
    auto plain = [](double curve, bool wink = false) {
        // Captured by value, because the returned function runs after plain has ended and its
        // parameters are gone.
        return [curve, wink](cairo_t* cr) {
            face(cr, kYellow);
            eyes(cr, wink);
            mouth(cr, curve);
        };
    };
    smiley(13108, plain(3));                               // AmusedSmile
    smiley(13129, [](cairo_t* cr) {                        // AblushSmile
        face(cr, kYellow);
        eyes(cr);
        cairo_set_source_rgb(cr, 1, 0.4, 0.4);
        cairo_arc(cr, 3.8, 9, 1.6, 0, 2 * M_PI);
        // cairo_arc joins the two cheeks with a line, but the fill closes the path back along the
        // same line at y = 9, so it encloses nothing. The mouth comes afterwards so that it lies
        // on top of the cheeks.
        cairo_arc(cr, 12.2, 9, 1.6, 0, 2 * M_PI);
        cairo_fill(cr);
        mouth(cr, 1.5);
    });
    smiley(13119, [](cairo_t* cr) {                        // AngelSmile
        face(cr, kYellow);
        eyes(cr);
        mouth(cr, 2.5);
        cairo_set_source_rgb(cr, 0.2, 0.5, 1.0);
        cairo_set_line_width(cr, 1.2);
        cairo_save(cr);
        cairo_scale(cr, 1, 0.35);
        cairo_arc(cr, 8, 3, 5, 0, 2 * M_PI);
        // The path keeps its squashed form after the restore: a half-width of 5, a half-height of
        // 1.75, centred at y = 1.05. Stroking only now gives the halo an even line; under the
        // scale it would be thinner at the top and bottom.
        cairo_restore(cr);
        cairo_stroke(cr);
    });
    smiley(13120, [](cairo_t* cr) {                        // BadillSmile
        face(cr, Colour{0.65, 0.85, 0.35});
        eyes(cr);
        mouth(cr, -2);
    });
    smiley(13121, [](cairo_t* cr) {                        // BrickSmile
        cairo_set_source_rgb(cr, 0.70, 0.25, 0.15);
        cairo_rectangle(cr, 1, 4, 14, 9);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0.95, 0.85, 0.80);
        cairo_set_line_width(cr, 1);
        // One level joint, with the upright joints staggered between the two rows. The .5
        // positions keep these lines one whole pixel wide.
        segment(cr, 1, 8.5, 15, 8.5);
        segment(cr, 8.5, 4, 8.5, 8.5);
        segment(cr, 4.5, 8.5, 4.5, 13);
        segment(cr, 11.5, 8.5, 11.5, 13);
        cairo_stroke(cr);
    });
    smiley(13122, [](cairo_t* cr) {                        // CleverSmile: glasses
        face(cr, kYellow);
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
        cairo_set_line_width(cr, 1);
        cairo_arc(cr, 5.3, 6.5, 2, 0, 2 * M_PI);
        // Stroking each lens separately empties the path; otherwise the second arc would be joined
        // to the first by a line running across the right lens.
        cairo_stroke(cr);
        cairo_arc(cr, 10.7, 6.5, 2, 0, 2 * M_PI);
        cairo_stroke(cr);
        mouth(cr, 0.5);
    });
    smiley(13123, [](cairo_t* cr) {                        // CoffeeSmile: a cup
        cairo_set_source_rgb(cr, 0.45, 0.25, 0.10);
        cairo_rectangle(cr, 2, 5, 9, 9);
        cairo_fill(cr);
        cairo_set_line_width(cr, 1.5);
        // A half circle from top to bottom on the right side, with both ends next to the cup's
        // edge at x = 11.
        cairo_arc(cr, 11.5, 9, 2.5, -M_PI / 2, M_PI / 2);
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
        cairo_set_line_width(cr, 1);
        cairo_move_to(cr, 5, 4);
        cairo_curve_to(cr, 4, 3, 6, 2, 5, 1);
        cairo_move_to(cr, 8, 4);
        cairo_curve_to(cr, 7, 3, 9, 2, 8, 1);
        cairo_stroke(cr);
    });
    smiley(13116, [](cairo_t* cr) {                        // CryingSmile
        face(cr, kYellow);
        eyes(cr);
        mouth(cr, -2.5);
        // The tears are painted after the mouth and so cover its outer parts where they overlap.
        cairo_set_source_rgb(cr, 0.2, 0.5, 1.0);
        cairo_rectangle(cr, 4.5, 7.5, 1.5, 3);
        cairo_rectangle(cr, 10, 7.5, 1.5, 3);
        cairo_fill(cr);
    });
    smiley(13115, [](cairo_t* cr) {                        // DonotchatSmile: zipped mouth
        face(cr, kYellow);
        eyes(cr);
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
        cairo_set_line_width(cr, 1);
        segment(cr, 4, 10.5, 12, 10.5);
        // Runs for x = 5, 7, 9 and 11. These values are exact in a double, so the last tooth is
        // not lost to rounding.
        for (double x = 5; x <= 11; x += 2) {
            segment(cr, x, 9.5, x, 11.5);
        }
        cairo_stroke(cr);
    });
    smiley(13124, [](cairo_t* cr) {                        // DoubtingSmile
        face(cr, kYellow);
        eyes(cr);
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
        cairo_set_line_width(cr, 1.2);
        segment(cr, 5, 11, 11, 9.5);
        cairo_stroke(cr);
    });
    auto finger = [](bool up) {
        return [up](cairo_t* cr) {
            if (!up) {
                // Together the two calls turn the picture half round about its centre, taking (x,
                // y) to (16 - x, 16 - y), so (5, 1) lands at (11, 15). The rotation alone would
                // put the drawing outside the surface.
                cairo_translate(cr, 16, 16);
                cairo_rotate(cr, M_PI);
            }
            cairo_set_source_rgb(cr, 0.95, 0.75, 0.55);
            cairo_rectangle(cr, 3, 8, 10, 7);
            cairo_fill(cr);
            cairo_rectangle(cr, 5, 1, 3.5, 8);
            cairo_fill(cr);
            cairo_set_source_rgb(cr, 0.5, 0.3, 0.1);
            cairo_set_line_width(cr, 1);
            // Set in by half a pixel from the filled hand, so that the outline covers its
            // outermost pixels: the stroke spans x 3 to 13, just as the fill does.
            cairo_rectangle(cr, 3.5, 8.5, 9, 6);
            cairo_rectangle(cr, 5.5, 1.5, 2.5, 7);
            cairo_stroke(cr);
        };
    };
    smiley(13125, finger(false));                          // FingerdownSmile
    smiley(13126, finger(true));                           // FingerupSmile
    auto heartPath = [](cairo_t* cr) {
        cairo_move_to(cr, 8, 14);
        // The two curves mirror each other about x = 8: control points 0 and 2 on the left answer
        // 16 and 14 on the right.
        cairo_curve_to(cr, 0, 8, 2, 1, 8, 5);
        cairo_curve_to(cr, 14, 1, 16, 8, 8, 14);
        cairo_close_path(cr);
    };
    smiley(13127, [heartPath](cairo_t* cr) {               // HeartSmile
        heartPath(cr);
        cairo_set_source_rgb(cr, 0.9, 0.1, 0.2);
        cairo_fill(cr);
    });
    smiley(13117, [](cairo_t* cr) {                        // HelloSmile: sunglasses
        face(cr, kYellow);
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
        // The lenses span x 3 to 7 and 9 to 13, and the bridge fills 7 to 9, so the three touch
        // and one fill paints them as a single piece. They stand in for eyes, which is not called
        // here.
        cairo_rectangle(cr, 3, 5, 4, 2.5);
        cairo_rectangle(cr, 9, 5, 4, 2.5);
        cairo_rectangle(cr, 7, 5.5, 2, 1);
        cairo_fill(cr);
        mouth(cr, 2.5);
    });
    smiley(13128, [](cairo_t* cr) {                        // LaughingSmile: open mouth
        face(cr, kYellow);
        eyes(cr);
        cairo_move_to(cr, 4, 9);
        cairo_curve_to(cr, 5, 14, 11, 14, 12, 9);
        // Closing the path draws the flat upper lip at y = 9; the curve's lowest point is 12.75.
        cairo_close_path(cr);
        cairo_set_source_rgb(cr, 0.55, 0.1, 0.1);
        cairo_fill(cr);
    });
    smiley(13118, [](cairo_t* cr) {                        // LipsSmile
        cairo_set_source_rgb(cr, 0.9, 0.1, 0.3);
        cairo_move_to(cr, 1, 8);
        cairo_curve_to(cr, 4, 3, 7, 5, 8, 6);
        cairo_curve_to(cr, 9, 5, 12, 3, 15, 8);
        cairo_curve_to(cr, 12, 13, 4, 13, 1, 8);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0.5, 0.0, 0.1);
        cairo_set_line_width(cr, 1);
        segment(cr, 2, 8, 14, 8);
        cairo_stroke(cr);
    });
    smiley(13133, [](cairo_t* cr) {                        // MartiniSmile
        cairo_set_source_rgb(cr, 0.55, 0.8, 0.95);
        cairo_move_to(cr, 2, 2);
        cairo_line_to(cr, 14, 2);
        cairo_line_to(cr, 8, 8);
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
        cairo_set_line_width(cr, 1);
        segment(cr, 8, 8, 8, 14);
        // The foot sits at 14.5 so that its line fills the pixel row from 14 to 15, directly below
        // the stem's end.
        segment(cr, 5, 14.5, 11, 14.5);
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 0.2, 0.6, 0.1);
        cairo_arc(cr, 9, 4, 1.3, 0, 2 * M_PI);
        cairo_fill(cr);
    });
    smiley(13131, [](cairo_t* cr) {                        // RoseSmile
        cairo_set_source_rgb(cr, 0.2, 0.55, 0.1);
        cairo_set_line_width(cr, 1.5);
        segment(cr, 8, 8, 8, 15);
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 0.85, 0.05, 0.2);
        // Drawn after the stem, whose top from y = 8 to 9 disappears behind the blossom.
        cairo_arc(cr, 8, 5, 4, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0.5, 0.0, 0.1);
        cairo_set_line_width(cr, 1);
        // Stops at 1.6 pi, short of a full turn, so the inner ring stays open.
        cairo_arc(cr, 8, 5, 2, 0, 1.6 * M_PI);
        cairo_stroke(cr);
    });
    smiley(13110, plain(-3));                              // SadSmile
    smiley(13132, [](cairo_t* cr) {                        // SurprisedSmile
        face(cr, kYellow);
        eyes(cr);
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
        cairo_set_line_width(cr, 1.2);
        cairo_arc(cr, 8, 11, 1.8, 0, 2 * M_PI);
        cairo_stroke(cr);
    });
    smiley(13112, [](cairo_t* cr) {                        // ThoughtfulSmile
        face(cr, kYellow);
        eyes(cr);
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
        cairo_set_line_width(cr, 1.2);
        segment(cr, 5, 10.5, 11, 10.5);
        cairo_stroke(cr);
    });
    smiley(13111, [](cairo_t* cr) {                        // TongueoutSmile
        face(cr, kYellow);
        eyes(cr);
        mouth(cr, 0);
        // The tongue starts on the mouth's centre line at y = 10 and is painted later, so it hides
        // the lower half of that line between x = 7 and 10.
        cairo_set_source_rgb(cr, 0.95, 0.3, 0.4);
        cairo_rectangle(cr, 7, 10, 3, 3);
        cairo_fill(cr);
    });
    smiley(13114, [](cairo_t* cr) {                        // WickedSmile: red with brows
        face(cr, Colour{0.9, 0.3, 0.2});
        eyes(cr);
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
        cairo_set_line_width(cr, 1.2);
        // The inner ends of the brows are lower, at y = 5 against 3.5, which makes them slant
        // towards the middle.
        segment(cr, 3.5, 3.5, 7, 5);
        segment(cr, 12.5, 3.5, 9, 5);
        cairo_stroke(cr);
        mouth(cr, 2.5);
    });
    smiley(13130, plain(3, true));                         // WinkSmile
    smiley(13113, [](cairo_t* cr) {                        // YawnSmile
        face(cr, kYellow);
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
        cairo_set_line_width(cr, 1);
        segment(cr, 4, 6, 7, 6);
        segment(cr, 9, 6, 12, 6);
        cairo_stroke(cr);
        cairo_save(cr);
        cairo_translate(cr, 8, 11);
        // Turns the unit circle below into an ellipse around (8, 11), reaching 1.6 sideways and 2
        // up and down. The path keeps that form after the restore, so the fill can follow it.
        cairo_scale(cr, 1.6, 2);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
        cairo_set_source_rgb(cr, 0.55, 0.1, 0.1);
        cairo_fill(cr);
    });
    // EmptyBitmap: one white pixel.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    // Made by hand, because smiley always uses a 16 x 16 surface.
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
    save(s, "bitmap_13136");
    cairo_surface_destroy(s);
}

}  // namespace

// Exit code 2 means wrong arguments; a failed write ends with 1 from save.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_images <output folder>\n");
        return 2;
    }
    folder = argv[1];

    // Status image index k is icon 230 + k.
    const Mark seven[] = {Mark::Offline, Mark::Online, Mark::Busy, Mark::FreeForChat,
                          Mark::NotAvailable, Mark::Away, Mark::Invisible};
    // The blocks of numbers follow on without gaps: 230 to 236 here, then 237 to 240, 241 to 247,
    // 248 to 253 and 254 to 260. Each loop bound must match the length of its array, and a longer
    // block would overwrite the pictures of the next.
    for (int k = 0; k < 7; ++k) statusIcon(230 + k, Service::Icq, seven[k]);
    const Mark aol[] = {Mark::Offline, Mark::Online, Mark::Away, Mark::Invisible};
    for (int k = 0; k < 4; ++k) statusIcon(237 + k, Service::Aol, aol[k]);
    for (int k = 0; k < 7; ++k) statusIcon(241 + k, Service::Msn, seven[k]);
    const Mark yahoo[] = {Mark::Offline, Mark::Online, Mark::Busy, Mark::NotAvailable, Mark::Away, Mark::Invisible};
    for (int k = 0; k < 6; ++k) statusIcon(248 + k, Service::Yahoo, yahoo[k]);
    for (int k = 0; k < 7; ++k) statusIcon(254 + k, Service::Jabber, seven[k]);
    // Here k is the status image index itself, so 31 to 39 give icons 261 to 269, which fill the
    // numbers up to 270.
    for (int k = 31; k <= 39; ++k) statusIcon(230 + k, Service::None, Mark::Unused);
    statusIcon(270, Service::Msn, Mark::Blocked);
    statusIcon(271, Service::Msn, Mark::Offline);
    const Mark google[] = {Mark::Offline, Mark::Online, Mark::Busy, Mark::Away};
    for (int k = 0; k < 4; ++k) statusIcon(272 + k, Service::Google, google[k]);
    unreadIcon(276);

    const Service folders[] = {Service::Aol, Service::Icq, Service::Msn, Service::Yahoo, Service::Jabber,
                               Service::None, Service::None, Service::Google};
    // Each service takes two numbers, the even one closed and the odd one open: k = 2 gives 284
    // and 285. The last pair is 294 and 295, right before the mask at 296, so the order of the
    // array decides which service gets which number.
    for (int k = 0; k < 8; ++k) {
        folderBitmap(280 + 2 * k, folders[k], false);
        folderBitmap(281 + 2 * k, folders[k], true);
    }
    folderMask(296);

    smileys();
    return 0;
}
