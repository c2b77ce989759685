// A box blur of the node's picture: sampleNum x sampleNum taps spread over blurRadius pixels of a picture
// of the given resolution. At most 16 x 16 taps (the loop bounds must be constant in GLSL ES 1.0).
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_color;
varying vec2 v_texCoord;

uniform sampler2D u_texture;
uniform vec2 resolution;
uniform float blurRadius;
uniform float sampleNum;

const float kMaxTaps = 16.0;

vec4 blur(vec2 p) {
    if (blurRadius <= 0.0 || sampleNum <= 1.0 || resolution.x <= 0.0 || resolution.y <= 0.0)
        return texture2D(u_texture, p);
    vec2 pixel = 1.0 / resolution;
    vec4 sum = vec4(0.0);
    float count = 0.0;
    for (float i = 0.0; i < kMaxTaps; i += 1.0) {
        if (i >= sampleNum) break;
        for (float j = 0.0; j < kMaxTaps; j += 1.0) {
            if (j >= sampleNum) break;
            vec2 offset = (vec2(i, j) / (sampleNum - 1.0) - 0.5) * 2.0 * blurRadius * pixel;
            sum += texture2D(u_texture, p + offset);
            count += 1.0;
        }
    }
    return sum / count;
}

void main() {
    gl_FragColor = blur(v_texCoord) * v_color;
}
