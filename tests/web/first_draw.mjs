// The first WebGL draw, timed from the navigation, and the first frame on screen: the next
// animation frame after it, which comes once the frame holding that draw has been shown.
export async function timeFirstDraw(page) {
  await page.evaluateOnNewDocument(() => {
    for (const name of ['drawElements', 'drawArrays', 'drawElementsInstanced', 'drawArraysInstanced']) {
      const draw = WebGL2RenderingContext.prototype[name];
      WebGL2RenderingContext.prototype[name] = function (...args) {
        if (!window.blazeFirstDraw) {
          window.blazeFirstDraw = performance.now();
          requestAnimationFrame(() => { window.blazeFirstShown = performance.now(); });
        }
        return draw.apply(this, args);
      };
    }
  });
}
export async function firstDrawFigures(page) {
  await page.waitForFunction(() => window.blazeFirstShown, { timeout: 30000 });
  return page.evaluate(() => [Math.round(window.blazeFirstDraw), Math.round(window.blazeFirstShown)]);
}
