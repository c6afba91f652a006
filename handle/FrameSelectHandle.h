// The object behind the opaque handle of the entry points: one camera
// pipeline's tuning values, parsed tuning file, motion-analysis buffers, the
// records of the burst in progress and the binding to the blink detector.
//
// Its operations are defined in the folders of the steps they belong to:
// lifecycle here, tuning in config/, validation, conditioning and scoring in
// motion/, ranking and the passes in select/, face crops, the detector and the
// eye-open pass in eyeopen/. The members are public because the handle is
// never seen outside the library; the opaque pointer is the encapsulation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <findsharpframe/findsharpframe.h>

#include "config/XmlConfig.h"
#include "select/FrameInfo.h"

namespace findsharp {

class LibWrapper;

// The library's general failure code of internal steps.
inline constexpr int32_t kGeneralFailure = static_cast<int32_t>(0x80000000u);
// The result of a pass that chose no frame.
inline constexpr int32_t kNoFrame = FINDSHARP_NO_FRAME;

class FrameSelectHandle {
 public:
  FrameSelectHandle();
  virtual ~FrameSelectHandle();
  FrameSelectHandle(const FrameSelectHandle&) = delete;
  FrameSelectHandle& operator=(const FrameSelectHandle&) = delete;

  // ---- Lifecycle (handle/) ----
  // Always 0: a detector that cannot be set up only leaves detection off.
  int32_t Init(const FindshrpeframeInitParams* param);
  void DeInit();
  // The eight calibration members as the record that the passes copy out.
  FindSharpAlgoInfo CalibrationBlock() const;

  // ---- Detector set-up and release (eyeopen/) ----
  enum class DetectorSetUp {
    kNotTried,  // no init parameters, or no detector file
    kReady,     // the detector's initialisation succeeded
    kFailed,    // its symbol was missing or its initialisation failed
  };
  DetectorSetUp SetUpDetector(const FindshrpeframeInitParams* param);
  void ReleaseDetector();

  // ---- Tuning file (config/) ----
  int32_t LoadCfgFromXml(const char* xmlPath, const ImageInfo* imageInfo, const GyroInfo* gyroInfo);
  int32_t GetConfigFromXml(const ImageInfo* imageInfo, const GyroInfo* gyroInfo, float* gainX,
                           float* gainY, float* oisOffset, float* gyroOffset, float* focal,
                           int32_t* bandHeight, int32_t* sliceWidth, int32_t* oisMode);

  // ---- Motion analysis (motion/) ----
  int32_t CheckDataPraError(const ImageInfo* imageInfo, const GyroInfo* gyroInfo,
                            const OisInfo* oisInfo, int32_t framesNum) const;
  int32_t MalloAllBuf(int32_t rows, int32_t cols);
  int32_t GyroDataProcess(GyroInfo* gyroInfo);
  int32_t OisDataProcess(OisInfo* oisInfo, int32_t oisMode, float gainX, float gainY);
  int32_t SampleRowGrid(const ImageInfo* imageInfo, const GyroInfo* gyroInfo,
                        const OisInfo* oisInfo, int32_t bandHeight, int32_t sliceWidth,
                        float oisOffset, float gyroOffset);
  int32_t CalFrameSharpness(const ImageInfo* imageInfo, GyroInfo* gyroInfo, OisInfo* oisInfo,
                            double* avgm);
  int32_t CalGyroOisAvg(const ImageInfo* imageInfo, double* avgm, int32_t rows, int32_t cols,
                        int32_t oisMode, double focal);

  // ---- Ranking and passes (select/) ----
  int32_t SelectFrame(int32_t framesNum, const ImageInfo* imageInfo);
  int32_t Findsharpframe(const char* xmlPath, const ImageInfo* imageInfo, GyroInfo* gyroInfo,
                         OisInfo* oisInfo, int32_t framesNum,
                         FindSharpAlgoInfo* pFindSharpAlgoInfo);
  int32_t FindsharpframeCal(FindSharpProcessParam* pProcessParam);

  // ---- Face crops (eyeopen/) ----
  int32_t RawDataPreProcess(const uint8_t* raw, int32_t imageW, int32_t imageH, int32_t rawBit,
                            int32_t bayerPattern, int32_t faceNum, const FaceRect* faceRect,
                            const FaceAngle* faceAngle, uint8_t* grey);
  int32_t BinRawPreProcess(const uint8_t* raw, int32_t imageW, int32_t imageH, int32_t rawBit,
                           int32_t bayerPattern, int32_t faceNum, const FaceRect* faceRect,
                           const FaceAngle* faceAngle, uint8_t* grey);
  int32_t QuaRaw12BitPreProcess(const uint8_t* raw, int32_t imageW, int32_t imageH,
                                int32_t bayerPattern, int32_t faceNum, const FaceRect* faceRect,
                                const FaceAngle* faceAngle, uint8_t* grey);
  int32_t QuaRaw10BitPreProcess(const uint8_t* raw, int32_t imageW, int32_t imageH,
                                int32_t bayerPattern, int32_t faceNum, const FaceRect* faceRect,
                                const FaceAngle* faceAngle, uint8_t* grey);
  bool FaceOK(int32_t rectW, int32_t rectH, float faceYaw, float facePitch) const;

  // ---- Eye-open pass (eyeopen/) ----
  int32_t FindsharpframeWithEyeOpen(const char* xmlPath, const ImageInfo* imageInfo,
                                    GyroInfo* gyroInfo, OisInfo* oisInfo, int32_t framesNum,
                                    int32_t faceNum, const FaceRect* faceRect,
                                    const FaceAngle* faceAngle, int32_t reserved,
                                    const uint8_t* buffer, int32_t rawBit, int32_t bayerPattern,
                                    FindSharpAlgoInfoWithEyeOpen* pFindSharpAlgoInfoWithEyeOpen);
  int32_t CalcFrameEyeOpen(const ImageInfo* imageInfo, int32_t faceNum, const FaceRect* faceRect,
                           const FaceAngle* faceAngle, const uint8_t* buffer, int32_t rawBit,
                           int32_t bayerPattern);
  int32_t DoEyeOpenDetect(uint8_t* grey, int32_t width, int32_t height, int32_t cropCount,
                          int32_t frameNo);

  // ---- Members, in their declaration order ----
  // Calibration block, set from the tuning file by every pass.
  float mGainX = 0.3f;
  float mGainY = -0.4f;
  float oisOffsetUs = 0.0f;
  float gyroOffsetUs = 0.0f;
  float focalLength = 1296.0f;
  int32_t offsetH = 160;
  int32_t offsetW = 160;
  int32_t oisflag = 0;

  int32_t mFrame = 0;  // frames received in the current burst
  float lamda = 0.0f;  // selection tolerance factor
  XmlConfig mXmlConfig;
  int32_t mFrameEyeOpenNum = 0;    // open-eye count of the frame being handed over
  float mMovementofframes = 0.0f;  // motion score of the frame being handed over
  int32_t mParamNum = 27;          // calibration entries scanned

  // Row grid: twelve planes of (rows + 1) x (cols + 1) doubles in one block.
  std::unique_ptr<double[]> mRowGridData;
  bool mRowGridReady = false;
  double* mRowLineStartGyroXX = nullptr;
  double* mRowLineStartGyroYY = nullptr;
  double* mRowLineStartGyroZZ = nullptr;
  double* mRowLineEndGyroXX = nullptr;
  double* mRowLineEndGyroYY = nullptr;
  double* mRowLineEndGyroZZ = nullptr;
  double* mRowLineStartOISXX = nullptr;
  double* mRowLineStartOISYY = nullptr;
  double* mRowLineStartOISZZ = nullptr;
  double* mRowGridEndOISXX = nullptr;
  double* mRowGridEndOISYY = nullptr;
  double* mRowGridEndOISZZ = nullptr;
  size_t mRowGridPlaneCells = 0;  // cells per plane that the block holds

  // Blink detector.
  bool mFaceAttrReady = false;
  std::string mLibPath;
  void* faceAttrHandle = nullptr;
  std::unique_ptr<LibWrapper> mLibWrapper;

  std::vector<FrameInfo> mInfoArr;  // records of the burst in progress

  // Face screening limits, degrees.
  float mFaceYawMin = -40.0f;
  float mFaceYawMax = 40.0f;
  float mFacePitchMin = -30.0f;
  float mFacePitchMax = 30.0f;
};

}  // namespace findsharp
