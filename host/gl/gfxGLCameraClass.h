#pragma once
// The OpenGL renderer's camera: a viewer at a world position looking along a heading (degrees
// clockwise from north, +y, towards east, +x) and a pitch (degrees above the horizon), with a
// horizontal field of view, the picture's aspect ratio and near and far planes.
//
// View space (slot 16): x to the right, y up, z forward along the line of sight. The frustum
// tests (slots 20 and 24) and the sectors (slots 11 and 13) follow from it; the projection of
// slot 15 is the map's plan view. docs/HOST.md describes each slot.

#include "gfxGraphics.h"

class gfxGLCameraClass final : public gfxICameraClass {
 public:
  int GetView(gfxViewRecord** view) override;
  int GetPosition(double* position) override;
  int GetSector(double i, double j) override;
  const int* GetSectorVisibility() override;
  int Project(float* screen, const double* world) override;
  int TransformVector(float* view, const float* vector) override;
  int IsInView(const float* view) override;
  int IsSphereVisible(const float* sphere, const float* position) override;

  // Places the camera; the angles in degrees. Updates the sectors in view.
  void Place(const double* position, double heading, double pitch);
  // Field of view (horizontal, degrees), aspect (width / height), near and far plane, and the
  // view distance the view record reports.
  void SetLens(double fieldOfView, double aspect, double nearPlane, double farPlane, double viewDistance);
  // The picture's size in pixels, for the plan projection.
  void SetScreen(int width, int height);

  // Eight-sector numbering: eighths of the full turn counted from +x towards +y.
  static int SectorOf(double i, double j);

  // The column-major matrices of OpenGL: rotation into eye space (the viewer at the origin)
  // and the perspective projection.
  void ViewMatrix(float* matrix) const;
  void ProjectionMatrix(float* matrix) const;
  const double* Position() const { return position_; }
  double Heading() const { return heading_; }
  double Pitch() const { return pitch_; }
  double FarPlane() const { return far_; }
  double ViewDistance() const { return view_.distance; }

 private:
  double position_[3] = {};
  double heading_ = 0.0, pitch_ = 0.0;  // degrees
  double right_[3] = {1, 0, 0}, up_[3] = {0, 0, 1}, forward_[3] = {0, 1, 0};
  double tanHalfWidth_ = 0.577, tanHalfHeight_ = 0.577;
  double near_ = 1.0, far_ = 4000.0;
  gfxViewRecord view_ = {60.0f, 1.0f, 3200.0f};
  int sectors_[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  int screenWidth_ = 1, screenHeight_ = 1;

  void ToView(const double* world, double* view) const;
  void UpdateSectors();
};
