// Solid-colour program for pixel collision: the quad's shape and the texture's coverage, no picture.
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;

uniform mat4 u_projection;

varying vec2 v_texCoord;

void main() {
    gl_Position = u_projection * a_position;
    v_texCoord = a_texCoord;
}
