// api68: the kit's interface for hosts that want samples from an SC68 file.
//
//   api68_init     -> handle (null on failure, or when a kit is already initialised)
//   api68_load_mem / api68_load_file -> 0 on success, non-zero when refused
//   api68_play(h, track)             -> 0, or -1 for a track out of range
//   api68_process(h, buffer, n)      -> flag set (API68_*), or API68_ERROR
//   api68_restart(h)                 -> track 1 is next, pass count cleared
//   api68_stop(h)                    -> no track is next
//   api68_shutdown(h)                -> releases the kit, writes the configuration back
#pragma once
#include <cstdarg>
#include <cstdint>

struct api68_s;
typedef struct api68_s api68_t;

typedef void* (*api68_alloc_t)(unsigned int size);
typedef void (*api68_free_t)(void* ptr);
typedef void (*api68_debug_t)(void* cookie, const char* fmt, va_list args);

// The init record: seven fields. sampling_rate 0 asks for the kit's default
// (44,100 Hz); the kit writes back the rate in use.
typedef struct {
  unsigned int sampling_rate;
  api68_alloc_t alloc;      // required
  api68_free_t free;        // required
  const char* user_path;    // may be null
  const char* shared_path;  // may be null
  api68_debug_t debug;      // may be null: the kit prints nothing
  void* debug_cookie;
} api68_init_t;

// Render flags.
constexpr int API68_IDLE_BIT = 0x01;    // no track is playing
constexpr int API68_CHANGE_BIT = 0x04;  // the call switched track
constexpr int API68_END_BIT = 0x10;     // the call ran the current track's final pass
constexpr int API68_ERROR = -1;

api68_t* api68_init(api68_init_t* init);
void api68_shutdown(api68_t* api);
int api68_load_mem(api68_t* api, const void* data, int size);
int api68_load_file(api68_t* api, const char* path);
int api68_play(api68_t* api, int track);
// Writes up to n frames of 16-bit signed stereo (left first, 32 bits a frame).
int api68_process(api68_t* api, void* buffer, int n);
int api68_restart(api68_t* api);
int api68_stop(api68_t* api);
