/* The thumbnail plug-in's C entry point: a host (the freedesktop thumbnailer
 * command, or any preview service) asks for the picture of one map file and
 * gets PNG bytes back. Calls are made from one thread. */
#ifndef QUORVIX_THUMBNAILS_H
#define QUORVIX_THUMBNAILS_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QUORVIX_THUMBNAILS_API __attribute__((visibility("default")))

enum QuorvixThumbnailResult {
    QUORVIX_THUMBNAIL_OK = 0,
    QUORVIX_THUMBNAIL_NOT_DRAWN = 1,       /* unknown, too large, damaged or unreadable file */
    QUORVIX_THUMBNAIL_BAD_REQUEST = 2,     /* missing arguments or a size outside the limits */
    QUORVIX_THUMBNAIL_NOT_INITIALIZED = 3, /* quorvix_thumbnails_initialize() was not called */
    QUORVIX_THUMBNAIL_ENCODING_FAILED = 4
};

/* Sets the plug-in up once per process. `cache_root_directory` is a folder
 * private to this process where maps are unpacked while drawn; NULL makes a
 * private temporary folder that is removed by quorvix_thumbnails_shutdown().
 * Makes the Qt application object when the host has none. */
QUORVIX_THUMBNAILS_API int quorvix_thumbnails_initialize(const char *cache_root_directory);

/* Draws the file at `path` (a local path in the file system's encoding) into a
 * picture of at most max_width x max_height points at `scale` pixels per
 * point. On success *png_data (release with quorvix_thumbnails_free) and
 * *png_size hold the PNG bytes. */
QUORVIX_THUMBNAILS_API int quorvix_thumbnails_create_png(const char *path, double max_width,
                                                         double max_height, double scale,
                                                         unsigned char **png_data, size_t *png_size);

QUORVIX_THUMBNAILS_API void quorvix_thumbnails_free(unsigned char *png_data);

/* Releases what quorvix_thumbnails_initialize() made. */
QUORVIX_THUMBNAILS_API void quorvix_thumbnails_shutdown(void);

#ifdef __cplusplus
}
#endif

#endif
