// Every covered pixel gets red or blue from the two uniforms (0 or 255) and keeps the texture's alpha, so
// with additive blending a pixel covered by two sprites has both red and blue.
#ifdef GL_ES
precision mediump float;
#endif

varying vec2 v_texCoord;

uniform sampler2D u_texture;
uniform int u_color_red;
uniform int u_color_blue;

void main() {
    float alpha = texture2D(u_texture, v_texCoord).a;
    gl_FragColor = vec4(float(u_color_red) / 255.0, 0.0, float(u_color_blue) / 255.0, alpha);
}
