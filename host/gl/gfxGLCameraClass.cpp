#include "gfxGLCameraClass.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double degree = 0.017453292519943295;
constexpr double fullTurn = 6.283185307179586;
// The sectors in view are widened by this much on each side: a patch filed under a sector lies
// in that sector's eighth as seen from its tile's corner, not from the viewer, who may stand
// anywhere in the tile.
constexpr double sectorMargin = 30.0 * degree;

double Dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

bool Finite(const float* values, int count) {
  for (int k = 0; k < count; ++k)
    if (!std::isfinite(values[k])) return false;
  return true;
}

// The angle of a direction from +x towards +y, 0 to a full turn.
double Azimuth(double x, double y) {
  const double angle = std::atan2(y, x);
  return angle < 0.0 ? angle + fullTurn : angle;
}

}  // namespace

int gfxGLCameraClass::SectorOf(double i, double j) {
  const int sector = static_cast<int>(Azimuth(i, j) / (fullTurn / 8.0));
  return std::clamp(sector, 0, 7);
}

void gfxGLCameraClass::Place(const double* position, double heading, double pitch) {
  std::copy(position, position + 3, position_);
  heading_ = heading;
  pitch_ = std::clamp(pitch, -90.0, 90.0);
  const double h = heading_ * degree, p = pitch_ * degree;
  forward_[0] = std::sin(h) * std::cos(p);
  forward_[1] = std::cos(h) * std::cos(p);
  forward_[2] = std::sin(p);
  right_[0] = std::cos(h);
  right_[1] = -std::sin(h);
  right_[2] = 0.0;
  up_[0] = right_[1] * forward_[2] - right_[2] * forward_[1];
  up_[1] = right_[2] * forward_[0] - right_[0] * forward_[2];
  up_[2] = right_[0] * forward_[1] - right_[1] * forward_[0];
  UpdateSectors();
}

void gfxGLCameraClass::SetLens(double fieldOfView, double aspect, double nearPlane, double farPlane,
                               double viewDistance) {
  fieldOfView = std::clamp(fieldOfView, 1.0, 170.0);
  aspect = aspect > 0.0 ? aspect : 1.0;
  tanHalfWidth_ = std::tan(fieldOfView * degree * 0.5);
  tanHalfHeight_ = tanHalfWidth_ / aspect;
  near_ = nearPlane;
  far_ = farPlane;
  view_ = {static_cast<float>(fieldOfView), static_cast<float>(aspect), static_cast<float>(viewDistance)};
  UpdateSectors();
}

void gfxGLCameraClass::SetScreen(int width, int height) {
  screenWidth_ = std::max(width, 1);
  screenHeight_ = std::max(height, 1);
}

void gfxGLCameraClass::ToView(const double* world, double* view) const {
  view[0] = Dot(world, right_);
  view[1] = Dot(world, up_);
  view[2] = Dot(world, forward_);
}

void gfxGLCameraClass::UpdateSectors() {
  // Straight up or down inside the view: every direction is seen.
  for (const double vertical : {-1.0, 1.0}) {
    const float down[3] = {0.0f, 0.0f, static_cast<float>(vertical)};
    float view[3];
    TransformVector(view, down);
    if (view[2] > 0.0f && std::fabs(view[0]) <= view[2] * tanHalfWidth_ && std::fabs(view[1]) <= view[2] * tanHalfHeight_) {
      std::fill(sectors_, sectors_ + 8, 1);
      return;
    }
  }
  // Otherwise the view covers the arc of azimuths of the rays along its four edges.
  std::vector<double> azimuths;
  const double corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (int edge = 0; edge < 4; ++edge)
    for (int step = 0; step < 8; ++step) {
      const double t = step / 8.0;
      const double sx = corners[edge][0] + (corners[(edge + 1) % 4][0] - corners[edge][0]) * t;
      const double sy = corners[edge][1] + (corners[(edge + 1) % 4][1] - corners[edge][1]) * t;
      double ray[3];
      for (int axis = 0; axis < 3; ++axis)
        ray[axis] = forward_[axis] + sx * tanHalfWidth_ * right_[axis] + sy * tanHalfHeight_ * up_[axis];
      if (std::hypot(ray[0], ray[1]) > 1e-9) azimuths.push_back(Azimuth(ray[0], ray[1]));
    }
  std::sort(azimuths.begin(), azimuths.end());
  // The arc runs from the end of the largest gap between neighbouring azimuths to its start.
  double gap = azimuths.front() + fullTurn - azimuths.back(), start = azimuths.front();
  for (size_t k = 1; k < azimuths.size(); ++k)
    if (azimuths[k] - azimuths[k - 1] > gap) gap = azimuths[k] - azimuths[k - 1], start = azimuths[k];
  const double width = fullTurn - gap + 2.0 * sectorMargin;
  start -= sectorMargin;
  for (int k = 0; k < 8; ++k) {
    // The sector's eighth [k, k + 1) / 8 meets the arc [start, start + width).
    const double from = std::fmod(k * fullTurn / 8.0 - start + 2.0 * fullTurn, fullTurn);
    sectors_[k] = width >= fullTurn || from < width || from + fullTurn / 8.0 > fullTurn;
  }
}

int gfxGLCameraClass::GetView(gfxViewRecord** view) {
  if (!view) return 0;
  *view = &view_;
  return 1;
}

int gfxGLCameraClass::GetPosition(double* position) {
  if (!position) return 0;
  std::copy(position_, position_ + 3, position);
  return 1;
}

int gfxGLCameraClass::GetSector(double i, double j) { return SectorOf(i, j); }

const int* gfxGLCameraClass::GetSectorVisibility() { return sectors_; }

// The plan view of the map: the viewer in the middle of the picture, east to the right, north
// up, the view's extent (tan(field of view / 2) x distance each way across, that over the aspect
// up and down) filling the picture. Out: screen x in pixels, height above the viewer, screen y
// in pixels from the top.
int gfxGLCameraClass::Project(float* screen, const double* world) {
  if (!screen || !world) return 0;
  const double halfWidth = tanHalfWidth_ * view_.distance, halfHeight = tanHalfHeight_ * view_.distance;
  if (!(halfWidth > 0.0) || !(halfHeight > 0.0)) return 0;
  screen[0] = static_cast<float>((world[0] - position_[0]) / (2.0 * halfWidth) * screenWidth_ + screenWidth_ * 0.5);
  screen[1] = static_cast<float>(world[2] - position_[2]);
  screen[2] = static_cast<float>((position_[1] - world[1]) / (2.0 * halfHeight) * screenHeight_ + screenHeight_ * 0.5);
  return 1;
}

int gfxGLCameraClass::TransformVector(float* view, const float* vector) {
  if (!view || !vector) return 0;
  const double world[3] = {vector[0], vector[1], vector[2]};
  double out[3];
  ToView(world, out);
  for (int axis = 0; axis < 3; ++axis) view[axis] = static_cast<float>(out[axis]);
  return 1;
}

int gfxGLCameraClass::IsInView(const float* view) {
  if (!view || !Finite(view, 3)) return 0;
  const double z = view[2];
  return z >= near_ && z <= far_ && std::fabs(view[0]) <= z * tanHalfWidth_ && std::fabs(view[1]) <= z * tanHalfHeight_;
}

int gfxGLCameraClass::IsSphereVisible(const float* sphere, const float* position) {
  if (!sphere || !position || !Finite(sphere, 4) || !Finite(position, 3)) return 0;
  const double centre[3] = {static_cast<double>(sphere[0]) + position[0], static_cast<double>(sphere[1]) + position[1],
                            static_cast<double>(sphere[2]) + position[2]};
  const double radius = std::fabs(sphere[3]);
  double v[3];
  ToView(centre, v);
  if (v[2] < near_ - radius || v[2] > far_ + radius) return 0;
  // The four side planes through the viewer, their normals pointing out of the view.
  const double widthScale = 1.0 / std::sqrt(1.0 + tanHalfWidth_ * tanHalfWidth_);
  const double heightScale = 1.0 / std::sqrt(1.0 + tanHalfHeight_ * tanHalfHeight_);
  if ((v[0] - v[2] * tanHalfWidth_) * widthScale > radius) return 0;
  if ((-v[0] - v[2] * tanHalfWidth_) * widthScale > radius) return 0;
  if ((v[1] - v[2] * tanHalfHeight_) * heightScale > radius) return 0;
  if ((-v[1] - v[2] * tanHalfHeight_) * heightScale > radius) return 0;
  return 1;
}

void gfxGLCameraClass::ViewMatrix(float* m) const {
  std::fill(m, m + 16, 0.0f);
  for (int axis = 0; axis < 3; ++axis) {
    m[axis * 4 + 0] = static_cast<float>(right_[axis]);
    m[axis * 4 + 1] = static_cast<float>(up_[axis]);
    m[axis * 4 + 2] = static_cast<float>(-forward_[axis]);
  }
  m[15] = 1.0f;
}

void gfxGLCameraClass::ProjectionMatrix(float* m) const {
  std::fill(m, m + 16, 0.0f);
  m[0] = static_cast<float>(1.0 / tanHalfWidth_);
  m[5] = static_cast<float>(1.0 / tanHalfHeight_);
  m[10] = static_cast<float>(-(far_ + near_) / (far_ - near_));
  m[11] = -1.0f;
  m[14] = static_cast<float>(-2.0 * far_ * near_ / (far_ - near_));
}
