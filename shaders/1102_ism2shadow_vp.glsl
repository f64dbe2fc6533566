// Shadow casters, unskinned: depth seen from the light.
void main()
{
    mat4 light = Model * LightViewProjection;
    voutDepth = light * vec4(vinPosition, 1.0);
    gl_Position = voutDepth;
    voutTexCoord = vec2(vinNormal.w, vinTangent.w);
}
