// SPDX-License-Identifier: Apache-2.0
/*
 * findsharpframe: chooses the best frame of a burst of RAW frames.
 *
 * A camera service creates a handle with FindsharpframeInit, hands over each
 * frame of a burst of 2 to 10 frames with FindsharpframeProcess (or
 * FindsharpframeProcessWithEyeOpen when faces and RAW data are at hand), in
 * capture order, and releases the handle with FindsharpframeDeinit. Every
 * processing call but the one that completes the burst returns 255; that one
 * returns the chosen frameNo (255 when no frame qualifies).
 *
 * A burst is the frames of one capture request (ImageInfo.mApkCaptureTime). A
 * frame that fails its call is not counted; handing it over again (same
 * request) still completes its burst. A frame of another request than the
 * unfinished burst's first counted frame drops that burst (logged as a WARN
 * line with the number of frames dropped; nothing is chosen for it) and
 * starts a new one, so one failed frame never mixes two bursts.
 * FindsharpframeProcessSencond scores a single frame at any time.
 *
 * All records are little-endian with 64-bit pointers. ImageInfo and
 * SensorSample are packed. The library keeps no pointer to a caller's record
 * after a call returns, but it rewrites the caller's gyro and OIS sample
 * arrays in place while scoring: afterwards they hold integrated angles and
 * scaled shifts.
 *
 * What the C interface cannot check, and the caller must guarantee:
 * - Sample counts match their arrays: GyroInfo.data and OisInfo.data hold at
 *   least num samples each.
 * - faceRect points at 10 FaceRect entries whatever faceNum is (all 10 are
 *   copied to the output record); faceAngle at faceNum entries.
 * - The RAW buffer of the eye-open pass holds imageH rows of
 *   imageW * rawBit / 8 bytes (the row size rounded down to whole bytes),
 *   packed as the rawBit depth and bayerPattern layout say.
 * - Calls on one handle do not overlap: one thread at a time, frames in
 *   capture order. Separate handles may be used on separate threads at the
 *   same time.
 * - The blink detector runs inside the calling process: a detector that
 *   crashes or hangs takes the caller with it, and it must not call back
 *   into this library. An exception it throws is caught (see below).
 *
 * No exception leaves an entry point: whatever is thrown inside (a failed
 * allocation, the detector's own exceptions) is logged and the call returns
 * its failure result: 0 from FindsharpframeInit (no handle is left
 * behind), 255 from the processing calls; FindsharpframeDeinit releases the
 * handle and clears the caller's variable even when the detector's release
 * fails, and returns 1.
 */
#ifndef FINDSHARPFRAME_FINDSHARPFRAME_H
#define FINDSHARPFRAME_FINDSHARPFRAME_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define FINDSHARP_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
extern "C" {
#else
#define FINDSHARP_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

#define FINDSHARP_EXPORT __attribute__((visibility("default")))

/* Result of a processing call that chose no frame. */
#define FINDSHARP_NO_FRAME 255

#pragma pack(push, 1)

/* One frame's description (72 bytes, packed: frameTimeUs sits at offset 4). */
typedef struct ImageInfo {
  int32_t frameNo;           /* the caller's number for the frame */
  int64_t frameTimeUs;       /* time of the first row, sample clock, us */
  int32_t exposureTimeUs;    /* exposure time, us */
  float readoutTimeUs;       /* rolling-shutter readout of the frame, us */
  int32_t imageW;            /* width in pixels, at least 1 */
  int32_t imageH;            /* height in pixels, at least 1 */
  float cameraID;            /* compared with the tuning entries, truncated */
  float deviceType;          /* the same */
  float frontFlag;           /* the same */
  uint8_t reserved[4];       /* carried along, never interpreted */
  uint8_t unused[12];        /* neither read nor written */
  uint64_t mSensorTimesTamp; /* the frame's sensor timestamp */
  uint64_t mApkCaptureTime;  /* time of the capture request, same clock */
} ImageInfo;

/* One gyro (rad/s) or OIS (lens position) sample, 20 bytes, packed. */
typedef struct SensorSample {
  uint64_t timestampUs;
  float x;
  float y;
  float z;
} SensorSample;

#pragma pack(pop)

typedef struct GyroInfo {
  const char* deviceName; /* its first six characters select tuning entries */
  SensorSample* data;     /* num angular-rate samples */
  int32_t num;            /* 0 or less: none */
} GyroInfo;

typedef struct OisInfo {
  void* unused;       /* neither read nor written */
  SensorSample* data; /* num lens-position samples */
  int32_t num;
} OisInfo;

/* A face box in full-frame pixels. */
typedef struct FaceRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
} FaceRect;

typedef struct FaceAngle {
  int32_t faceRoll; /* quarter turns 0..3; the first face's roll is used for all */
  float facePitch;  /* degrees */
  float faceYaw;    /* degrees */
} FaceAngle;

/* The calibration in effect for a frame. */
typedef struct FindSharpAlgoInfo {
  float mGainX;        /* OIS gain X */
  float mGainY;        /* OIS gain Y */
  float oisOffsetUs;   /* time offset of the OIS samples, us */
  float gyroOffsetUs;  /* time offset of the gyro samples, us */
  float focalLength;   /* pixels */
  int32_t offsetH;     /* height of a row band, pixels */
  int32_t offsetW;     /* width of a column slice, pixels */
  int32_t oisflag;     /* OIS data mode: 0, 1 or 2 */
} FindSharpAlgoInfo;

/* Output record of FindsharpframeProcessWithEyeOpen. The library writes
 * rawBit, bayerPattern, faceRect and the record behind pFindSharpAlgoInfo. */
typedef struct FindSharpAlgoInfoWithEyeOpen {
  FindSharpAlgoInfo* pFindSharpAlgoInfo; /* must not be null */
  uint8_t unused0[8];
  int32_t rawBit;
  int32_t bayerPattern;
  uint8_t unused1[4];
  FaceRect faceRect[10];
} FindSharpAlgoInfoWithEyeOpen;

typedef struct FindSharpProcessInput {
  const char* xmlPath;
  ImageInfo* imageInfo;
  GyroInfo* gyroInfo;
  OisInfo* oisInfo;
} FindSharpProcessInput;

typedef struct FindSharpProcessOutput {
  FindSharpAlgoInfo algoInfo; /* the calibration in effect */
  float angularVelocity;      /* the frame's motion score; 0 when scoring failed */
} FindSharpProcessOutput;

typedef struct FindSharpProcessParam {
  FindSharpProcessInput* processInput;
  FindSharpProcessOutput* processOutput;
} FindSharpProcessParam;

/* The caller's allocator table. The library calls none of its entries: it
 * checks malloc, free and get_ibuf for null and hands the table to the blink
 * detector. Their signatures are the detector's concern. */
typedef struct FindSharpAllocator {
  void* (*malloc)(size_t size);
  void (*reservedFn)(void);
  void (*free)(void* ptr);
  void (*get_ibuf)(void);
} FindSharpAllocator;

/* Optional creation record; enables the blink detector. */
typedef struct FindshrpeframeInitParams {
  FindSharpAllocator* pAllocator; /* must not be null */
  uint8_t reserved[24];
} FindshrpeframeInitParams;

/* Creates a handle in *handle. param may be null (no eye-open detection);
 * otherwise sizeofParam must be sizeof(FindshrpeframeInitParams), and the
 * blink detector is set up when its library is present (a detector that
 * cannot be set up only leaves detection off). Returns 1 when done, 0 when
 * refused (*handle is then untouched for a null handle or a wrong size, and
 * null otherwise). Under the bypass switch it creates nothing, leaves
 * *handle as it was and returns 1; the caller then has no handle to use. */
FINDSHARP_EXPORT int FindsharpframeInit(void** handle, const FindshrpeframeInitParams* param,
                                        uint64_t sizeofParam);

/* Releases *handle and sets it to null. Returns 1 when done (or under the
 * bypass switch), 0 when handle or *handle is null. */
FINDSHARP_EXPORT int FindsharpframeDeinit(void** handle);

/* First pass: hands over one frame of a burst of framesNum frames.
 * pFindSharpAlgoInfo may be null. Returns 0 for refused arguments, 255 while
 * the burst is incomplete, on failure or when no frame qualifies, otherwise
 * the chosen frameNo. */
FINDSHARP_EXPORT int FindsharpframeProcess(void* handle, const char* xmlPath, ImageInfo* imageInfo,
                                           GyroInfo* gyroInfo, OisInfo* oisInfo, int framesNum,
                                           FindSharpAlgoInfo* pFindSharpAlgoInfo);

/* Second pass: scores one frame on its own. Returns 0 for refused arguments
 * and on success (then processOutput is written), 255 when the frame's input
 * check or tuning file fails. */
FINDSHARP_EXPORT int FindsharpframeProcessSencond(void* handle,
                                                  FindSharpProcessParam* pProcessParam);

/* Eye-open pass: like the first pass, and counts the open-eyed faces of the
 * frame with the blink detector (when the handle has one set up). Accepted
 * values: faceNum 1 to 5; rawBit 10 or 12; bayerPattern 0 to 3 (Bayer) or
 * 5 to 8 (quad-Bayer): 4 and values above 8 are refused, negative values are
 * accepted but make no face crops; framesNum at least 2; faceAngle[0].faceRoll
 * 0 to 3 (quarter turns, applied to every crop). No pointer may be null,
 * pFindSharpAlgoInfoWithEyeOpen->pFindSharpAlgoInfo included. faceRect holds
 * 10 entries, faceAngle faceNum; buffer as stated at the top. reserved is not
 * read. Returns 1 under the bypass switch (no argument is looked at), 255 for
 * refused arguments, otherwise as FindsharpframeProcess. */
FINDSHARP_EXPORT int FindsharpframeProcessWithEyeOpen(
    void* handle, const char* xmlPath, ImageInfo* imageInfo, GyroInfo* gyroInfo, OisInfo* oisInfo,
    int framesNum, int faceNum, FaceRect* faceRect, FaceAngle* faceAngle, int reserved,
    uint8_t* buffer, int rawBit, int bayerPattern,
    FindSharpAlgoInfoWithEyeOpen* pFindSharpAlgoInfoWithEyeOpen);

/* The layouts are shared with separately built callers: pin them. */
FINDSHARP_STATIC_ASSERT(sizeof(ImageInfo) == 72, "ImageInfo layout");
FINDSHARP_STATIC_ASSERT(offsetof(ImageInfo, frameNo) == 0, "ImageInfo layout");
FINDSHARP_STATIC_ASSERT(offsetof(ImageInfo, frameTimeUs) == 4, "ImageInfo layout");
FINDSHARP_STATIC_ASSERT(offsetof(ImageInfo, exposureTimeUs) == 12, "ImageInfo layout");
FINDSHARP_STATIC_ASSERT(offsetof(ImageInfo, readoutTimeUs) == 16, "ImageInfo layout");
FINDSHARP_STATIC_ASSERT(offsetof(ImageInfo, imageW) == 20, "ImageInfo layout");
FINDSHARP_STATIC_ASSERT(offsetof(ImageInfo, imageH) == 24, "ImageInfo layout");
FINDSHARP_STATIC_ASSERT(offsetof(ImageInfo, cameraID) == 28, "ImageInfo layout");
FINDSHARP_STATIC_ASSERT(offsetof(ImageInfo, deviceType) == 32, "ImageInfo layout");
FINDSHARP_STATIC_ASSERT(offsetof(ImageInfo, frontFlag) == 36, "ImageInfo layout");
FINDSHARP_STATIC_ASSERT(offsetof(ImageInfo, reserved) == 40, "ImageInfo layout");
FINDSHARP_STATIC_ASSERT(offsetof(ImageInfo, unused) == 44, "ImageInfo layout");
FINDSHARP_STATIC_ASSERT(offsetof(ImageInfo, mSensorTimesTamp) == 56, "ImageInfo layout");
FINDSHARP_STATIC_ASSERT(offsetof(ImageInfo, mApkCaptureTime) == 64, "ImageInfo layout");
FINDSHARP_STATIC_ASSERT(sizeof(SensorSample) == 20, "SensorSample layout");
FINDSHARP_STATIC_ASSERT(offsetof(SensorSample, timestampUs) == 0, "SensorSample layout");
FINDSHARP_STATIC_ASSERT(offsetof(SensorSample, x) == 8, "SensorSample layout");
FINDSHARP_STATIC_ASSERT(offsetof(SensorSample, y) == 12, "SensorSample layout");
FINDSHARP_STATIC_ASSERT(offsetof(SensorSample, z) == 16, "SensorSample layout");
FINDSHARP_STATIC_ASSERT(sizeof(GyroInfo) == 24, "GyroInfo layout");
FINDSHARP_STATIC_ASSERT(offsetof(GyroInfo, deviceName) == 0, "GyroInfo layout");
FINDSHARP_STATIC_ASSERT(offsetof(GyroInfo, data) == 8, "GyroInfo layout");
FINDSHARP_STATIC_ASSERT(offsetof(GyroInfo, num) == 16, "GyroInfo layout");
FINDSHARP_STATIC_ASSERT(sizeof(OisInfo) == 24, "OisInfo layout");
FINDSHARP_STATIC_ASSERT(offsetof(OisInfo, unused) == 0, "OisInfo layout");
FINDSHARP_STATIC_ASSERT(offsetof(OisInfo, data) == 8, "OisInfo layout");
FINDSHARP_STATIC_ASSERT(offsetof(OisInfo, num) == 16, "OisInfo layout");
FINDSHARP_STATIC_ASSERT(sizeof(FaceRect) == 16, "FaceRect layout");
FINDSHARP_STATIC_ASSERT(offsetof(FaceRect, left) == 0, "FaceRect layout");
FINDSHARP_STATIC_ASSERT(offsetof(FaceRect, top) == 4, "FaceRect layout");
FINDSHARP_STATIC_ASSERT(offsetof(FaceRect, right) == 8, "FaceRect layout");
FINDSHARP_STATIC_ASSERT(offsetof(FaceRect, bottom) == 12, "FaceRect layout");
FINDSHARP_STATIC_ASSERT(sizeof(FaceAngle) == 12, "FaceAngle layout");
FINDSHARP_STATIC_ASSERT(offsetof(FaceAngle, faceRoll) == 0, "FaceAngle layout");
FINDSHARP_STATIC_ASSERT(offsetof(FaceAngle, facePitch) == 4, "FaceAngle layout");
FINDSHARP_STATIC_ASSERT(offsetof(FaceAngle, faceYaw) == 8, "FaceAngle layout");
FINDSHARP_STATIC_ASSERT(sizeof(FindSharpAlgoInfo) == 32, "FindSharpAlgoInfo layout");
FINDSHARP_STATIC_ASSERT(offsetof(FindSharpAlgoInfo, mGainX) == 0, "FindSharpAlgoInfo layout");
FINDSHARP_STATIC_ASSERT(offsetof(FindSharpAlgoInfo, mGainY) == 4, "FindSharpAlgoInfo layout");
FINDSHARP_STATIC_ASSERT(offsetof(FindSharpAlgoInfo, oisOffsetUs) == 8, "FindSharpAlgoInfo layout");
FINDSHARP_STATIC_ASSERT(offsetof(FindSharpAlgoInfo, gyroOffsetUs) == 12,
                        "FindSharpAlgoInfo layout");
FINDSHARP_STATIC_ASSERT(offsetof(FindSharpAlgoInfo, focalLength) == 16, "FindSharpAlgoInfo layout");
FINDSHARP_STATIC_ASSERT(offsetof(FindSharpAlgoInfo, offsetH) == 20, "FindSharpAlgoInfo layout");
FINDSHARP_STATIC_ASSERT(offsetof(FindSharpAlgoInfo, offsetW) == 24, "FindSharpAlgoInfo layout");
FINDSHARP_STATIC_ASSERT(offsetof(FindSharpAlgoInfo, oisflag) == 28, "FindSharpAlgoInfo layout");
/* The declaration ends in 4 bytes of tail padding (sizeof 192) that the
 * caller's 188-byte record need not have: the record is never copied whole. */
FINDSHARP_STATIC_ASSERT(sizeof(FindSharpAlgoInfoWithEyeOpen) == 192,
                        "FindSharpAlgoInfoWithEyeOpen layout");
FINDSHARP_STATIC_ASSERT(offsetof(FindSharpAlgoInfoWithEyeOpen, pFindSharpAlgoInfo) == 0,
                        "FindSharpAlgoInfoWithEyeOpen layout");
FINDSHARP_STATIC_ASSERT(offsetof(FindSharpAlgoInfoWithEyeOpen, unused0) == 8,
                        "FindSharpAlgoInfoWithEyeOpen layout");
FINDSHARP_STATIC_ASSERT(offsetof(FindSharpAlgoInfoWithEyeOpen, unused1) == 24,
                        "FindSharpAlgoInfoWithEyeOpen layout");
FINDSHARP_STATIC_ASSERT(offsetof(FindSharpAlgoInfoWithEyeOpen, rawBit) == 16,
                        "FindSharpAlgoInfoWithEyeOpen layout");
FINDSHARP_STATIC_ASSERT(offsetof(FindSharpAlgoInfoWithEyeOpen, bayerPattern) == 20,
                        "FindSharpAlgoInfoWithEyeOpen layout");
FINDSHARP_STATIC_ASSERT(offsetof(FindSharpAlgoInfoWithEyeOpen, faceRect) == 28,
                        "FindSharpAlgoInfoWithEyeOpen layout");
FINDSHARP_STATIC_ASSERT(offsetof(FindSharpAlgoInfoWithEyeOpen, faceRect) + 10 * sizeof(FaceRect) ==
                            188,
                        "FindSharpAlgoInfoWithEyeOpen layout");
FINDSHARP_STATIC_ASSERT(sizeof(FindSharpProcessInput) == 32, "FindSharpProcessInput layout");
FINDSHARP_STATIC_ASSERT(offsetof(FindSharpProcessInput, xmlPath) == 0,
                        "FindSharpProcessInput layout");
FINDSHARP_STATIC_ASSERT(offsetof(FindSharpProcessInput, imageInfo) == 8,
                        "FindSharpProcessInput layout");
FINDSHARP_STATIC_ASSERT(offsetof(FindSharpProcessInput, gyroInfo) == 16,
                        "FindSharpProcessInput layout");
FINDSHARP_STATIC_ASSERT(offsetof(FindSharpProcessInput, oisInfo) == 24,
                        "FindSharpProcessInput layout");
FINDSHARP_STATIC_ASSERT(sizeof(FindSharpProcessOutput) == 36, "FindSharpProcessOutput layout");
FINDSHARP_STATIC_ASSERT(offsetof(FindSharpProcessOutput, algoInfo) == 0,
                        "FindSharpProcessOutput layout");
FINDSHARP_STATIC_ASSERT(offsetof(FindSharpProcessOutput, angularVelocity) == 32,
                        "FindSharpProcessOutput layout");
FINDSHARP_STATIC_ASSERT(sizeof(FindSharpProcessParam) == 16, "FindSharpProcessParam layout");
FINDSHARP_STATIC_ASSERT(offsetof(FindSharpProcessParam, processInput) == 0,
                        "FindSharpProcessParam layout");
FINDSHARP_STATIC_ASSERT(offsetof(FindSharpProcessParam, processOutput) == 8,
                        "FindSharpProcessParam layout");
FINDSHARP_STATIC_ASSERT(sizeof(FindSharpAllocator) == 32, "FindSharpAllocator layout");
FINDSHARP_STATIC_ASSERT(offsetof(FindSharpAllocator, free) == 16, "FindSharpAllocator layout");
FINDSHARP_STATIC_ASSERT(offsetof(FindSharpAllocator, get_ibuf) == 24, "FindSharpAllocator layout");
FINDSHARP_STATIC_ASSERT(sizeof(FindshrpeframeInitParams) == 32,
                        "FindshrpeframeInitParams layout");

#ifdef __cplusplus
}
#endif

#endif /* FINDSHARPFRAME_FINDSHARPFRAME_H */
