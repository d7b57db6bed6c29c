// The canvas's drawing buffer against its size on the page. SDL sizes the buffer as the
// canvas's CSS size times the device pixel ratio it asks for here; the page scales that by
// Module.drawingBufferScale (below 1 where the browser draws WebGL in software, see pre.js),
// so the canvas still fills the page and touches, which SDL reads relative to the canvas's
// CSS box, land where they did.
mergeInto(LibraryManager.library, {
  emscripten_get_device_pixel_ratio__sig: 'd',
  emscripten_get_device_pixel_ratio: function () {
    var ratio = (typeof devicePixelRatio == 'number' && devicePixelRatio) || 1.0;
    return ratio * (Module.drawingBufferScale || 1.0);
  },
});
